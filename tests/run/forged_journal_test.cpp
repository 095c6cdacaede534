// A journal that is whole (its fingerprint sealed again after every change, as anyone can seal
// it) but does not hold what a run of its job could have written: other lines, another waiting
// command, numbers beyond their keys' ranges. Each is refused with a reason that names the entry,
// and a journal the run itself could have written still goes on.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/fnv_hash.h"
#include "job/job_text.h"
#include "run/run_journal.h"
#include "run/sequencer.h"

namespace tarkelo {
namespace {

// Four pieces of two commands each, between a first and a last command.
constexpr std::string_view kForgedJob = "M9=0*\r\nLOOP\r\nM1=a*\r\nM2=d*\r\nENDL\r\nM9=1*\r\n";

// What the run of kForgedJob wrote in its second pass (one piece made), as the program writes it;
// the checksum line follows from Seal.
constexpr std::string_view kSecondPass =
    "tarkelo-beh 1\n"
    "Konec=bezi\n"
    "Kusu=1\n"
    "Soubor=job.txt\n"
    "Uloha=7bdafeb4dfba051b\n"
    "Radku=6\n"
    "Cyklu=4\n"
    "Hotovych=1\n"
    "Radek=1\n"
    "Prikaz=\n"
    "LoopStart=1\n"
    "LoopCount=3\n"
    "a=100\n"
    "b=100\n"
    "d=200\n"
    "Pole.Edit2=4\n"
    "Pole.Edita=100\n"
    "Pole.Editb=100\n"
    "Pole.Edit4=100\n"
    "Pole.Edit6=1,33\n"
    "Pole.Editc=133\n"
    "Pole.Editd=200\n"
    "Pole.Edite=100\n"
    "Pole.Editf=100\n"
    "Radek.1=LOOP 3\n";

using Entries = std::vector<std::pair<std::string, std::string>>;

// kSecondPass with each entry's line replaced (or added when the key has none), sealed again.
std::string Sealed(const Entries& entries) {
    std::string body(kSecondPass);
    for (const auto& [key, value] : entries) {
        const std::string line = key + "=" + value + "\n";
        const std::size_t at = body.find("\n" + key + "=");
        if (at == std::string::npos) {
            body += line;
        } else {
            const std::size_t end = body.find('\n', at + 1);
            body.replace(at + 1, end - at, line);
        }
    }
    FnvHash seal;
    seal.Add(body);
    return body + "Kontrola=" + seal.Hex() + "\n";
}

// Why the journal cannot be continued on kForgedJob, or an empty text when it can.
std::string WhyNotContinued(const std::string& journal) {
    JobText job;
    job.Assign(std::string(kForgedJob));
    const Result<JournalRecord> record = ParseJournal(journal);
    if (!record)
        return record.error();
    if (!record->position)
        return "no position";
    const Result<void> checked = Sequencer::CheckContinuation(*record->position, job.CopiedLines());
    return checked ? std::string() : checked.error();
}

TEST(ForgedJournal, EntriesNoRunOfTheJobWritesAreRefusedByName) {
    struct Case {
        const char* name;
        Entries entries;
        std::string said;  // what the reason must hold
    };
    const Case cases[] = {
        // Lines and commands the job does not have.
        {"a forged waiting command", {{"Prikaz", "M3=-77777*"}}, "Prikaz=M3=-77777*"},
        {"a command appended to the line's own",
         {{"Radek", "2"}, {"Prikaz", "M1=100*M3=-77777*"}},
         "Prikaz=M1=100*M3=-77777*"},
        {"another line's command", {{"Radek", "2"}, {"Prikaz", "M2=200*"}}, "Prikaz=M2=200*"},
        {"STOP as the command of a going run", {{"Prikaz", "M123=STOP*"}}, "Prikaz=M123=STOP*"},
        {"the Restart command away from the first line", {{"Prikaz", "M123=0*"}}, "Prikaz=M123=0*"},
        {"a forged rewritten line", {{"Radek.5", "M2=55555*"}}, "Radek.5=M2=55555*"},
        {"the loop start rewritten to a command", {{"Radek.1", "M2=55555*"}}, "Radek.1=M2=55555*"},
        {"a loop caption on a command line", {{"Radek.2", "LOOP 3"}}, "Radek.2=LOOP 3"},
        {"a loop caption spelt as the run never does", {{"Radek.1", "LOOP 03"}}, "Radek.1=LOOP 03"},
        {"a loop count beyond 32 bits",
         {{"Radek.1", "LOOP 2147483648"}},
         "Radek.1=LOOP 2147483648"},
        {"a loop start on a command line", {{"LoopStart", "2"}}, "LoopStart=2"},
        {"the job's line count changed", {{"Radku", "7"}}, "text ulohy se od preruseni zmenil"},
        // Numbers beyond their keys' ranges.
        {"the counter at its maximum",
         {{"Kusu", "9223372036854775807"}},
         "Kusu=9223372036854775807"},
        {"the counter beyond 64 bits",
         {{"Kusu", "99999999999999999999"}},
         "Kusu=99999999999999999999"},
        {"passes at their maximum",
         {{"Hotovych", "9223372036854775807"}},
         "Hotovych=9223372036854775807"},
        {"negative passes", {{"Hotovych", "-1"}}, "Hotovych=-1"},
        {"a cycle count beyond 32 bits", {{"Cyklu", "2147483648"}}, "Cyklu=2147483648"},
        {"a loop register beyond 32 bits", {{"LoopCount", "-2147483649"}}, "LoopCount=-2147483649"},
        {"a beyond 32 bits", {{"a", "2147483648"}}, "a=2147483648"},
        {"b beyond 32 bits", {{"b", "-2147483649"}}, "b=-2147483649"},
        {"d beyond 32 bits", {{"d", "4294967296"}}, "d=4294967296"},
        {"a negative line count", {{"Radku", "-1"}}, "Radku=-1"},
        {"a line count beyond an index", {{"Radku", "2147483648"}}, "Radku=2147483648"},
        {"a selection beyond the lines", {{"Radek", "6"}}, "Radek=6"},
        {"a selection before the first line", {{"Radek", "-2"}}, "Radek=-2"},
        {"a loop start beyond the lines", {{"LoopStart", "999999"}}, "LoopStart=999999"},
        {"a negative loop start", {{"LoopStart", "-1"}}, "LoopStart=-1"},
        {"a rewritten line beyond the lines", {{"Radek.6", "LOOP 3"}}, "Radek.6=LOOP 3"},
        {"a rewritten line before the first", {{"Radek.-1", "LOOP 3"}}, "Radek.-1=LOOP 3"},
        {"a rewritten line's index spelt twice", {{"Radek.01", "LOOP 3"}}, "Radek.01=LOOP 3"},
        {"a number with a tail", {{"Cyklu", "4x"}}, "Cyklu=4x"},
    };
    for (const Case& c : cases) {
        const std::string why = WhyNotContinued(Sealed(c.entries));
        EXPECT_NE(why.find(c.said), std::string::npos) << c.name << ": \"" << why << "\"";
    }
}

TEST(ForgedJournal, WhatTheRunItselfWritesGoesOn) {
    // The position at "Start" (line 0 as typed), after an advance (the parameters substituted
    // from the journal's fields), after "Restart", with the command sent, and a run whose
    // register went below zero.
    const std::pair<const char*, Entries> cases[] = {
        {"the second pass as written", {}},
        {"line 0 as Start sends it", {{"Radek", "0"}, {"Prikaz", "M9=0*"}}},
        {"a line substituted", {{"Radek", "2"}, {"Prikaz", "M1=100*"}}},
        {"a line substituted from the journal's own field",
         {{"Radek", "3"}, {"Prikaz", "M2=-5*"}, {"d", "-5"}}},
        {"a line as typed", {{"Radek", "2"}, {"Prikaz", "M1=a*"}}},
        {"after Restart", {{"Radek", "0"}, {"Prikaz", "M123=0*"}}},
        {"the command already sent", {{"Radek", "3"}, {"Prikaz", ""}}},
        {"a register below zero", {{"LoopCount", "-7"}, {"Radek.1", "LOOP -7"}}},
        {"the loop start still at line 0", {{"LoopStart", "0"}, {"Radek.0", "LOOP 3"}}},
        {"the counter one short of its maximum", {{"Kusu", "9223372036854775806"}}},
        {"a finished selection", {{"Radek", "-1"}}},
    };
    for (const auto& [name, entries] : cases)
        EXPECT_EQ(WhyNotContinued(Sealed(entries)), "") << name;
}

}  // namespace
}  // namespace tarkelo
