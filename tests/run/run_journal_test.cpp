// The run journal's text: a record comes back as it was written, whatever bytes its lines hold,
// and a file that is cut short, altered or of another kind is refused rather than misread.
#include "run/run_journal.h"

#include <gtest/gtest.h>

#include <string>

#include "core/fnv_hash.h"

namespace tarkelo {
namespace {

JournalRecord RecordInAPass() {
    RunPosition p;
    p.jobFingerprint = "7bdafeb4dfba051b";
    p.jobLines = 6;
    // Job lines carry any bytes: a CR, a NUL, a '%', high bytes and '=' must all come back.
    p.rewrittenLines = {{1, "LOOP 3"}, {4, std::string("a=b%\r\0\xff", 7)}};
    p.selection = 1;
    p.pending = "M1=100*";
    p.loopStart = 1;
    p.loopCount = -2147483647 - 1;
    p.values = {2147483647, -5, 7};
    for (const FieldInfo& info : kFields)
        p.fieldTexts[static_cast<std::size_t>(info.field)] = std::string(info.name) + " 1,33";
    p.cycles = 500;
    p.passesDone = 347;
    return {RunEnding::Going, 1234736, "/home/op/dráty.txt", p};
}

TEST(RunJournal, ARecordComesBackAsItWasWritten) {
    const JournalRecord cases[] = {
        RecordInAPass(),
        {RunEnding::Finished, 0, "", std::nullopt},
        {RunEnding::Stopped, 105, "job.txt", std::nullopt},
        {RunEnding::Closed, -1, "", std::nullopt},
    };
    for (const JournalRecord& record : cases) {
        const std::string text = FormatJournal(record);
        const auto back = ParseJournal(text);
        ASSERT_TRUE(back) << back.error() << "\n" << text;
        EXPECT_EQ(*back, record) << text;
    }
}

// A slot of the file a window keeps in place: the record's text numbered as write `write`,
// sealed again, and NUL bytes to `size`.
std::string Slot(const JournalRecord& record, int write, std::size_t size = 4096) {
    const std::string text = FormatJournal(record);
    std::string body = text.substr(0, text.rfind("Kontrola="));
    body += "Zapis=" + std::to_string(write) + "\n";
    FnvHash seal;
    seal.Add(body);
    std::string slot = body + "Kontrola=" + seal.Hex() + "\n";
    slot.resize(size, '\0');
    return slot;
}

// The two slots: the whole one written last counts, whichever slot it is in; a torn one (a
// power cut during its write, as many bytes of the new text as reached the disk over the old
// slot) leaves the other; nothing whole is refused.
TEST(RunJournal, TheWholeSlotWrittenLastCounts) {
    const JournalRecord older = RecordInAPass();
    JournalRecord newer = older;
    ++newer.pieces;
    ++newer.position->passesDone;
    const std::string olderSlot = Slot(older, 7);
    const std::string newerSlot = Slot(newer, 8);
    EXPECT_EQ(*ParseJournal(olderSlot + newerSlot), newer);
    EXPECT_EQ(*ParseJournal(newerSlot + olderSlot), newer);
    EXPECT_EQ(*ParseJournal(olderSlot + std::string(4096, '\0')), older);
    const std::size_t textBytes = newerSlot.find('\0');
    const std::string before = Slot(older, 6);  // what the slot held before the write
    for (const std::size_t reached :
         {std::size_t{1}, std::size_t{20}, textBytes / 2, textBytes - 1}) {
        const std::string torn = newerSlot.substr(0, reached) + before.substr(reached);
        // The end of the new text reached the disk, its beginning did not.
        const std::string tornAtStart = before.substr(0, reached) + newerSlot.substr(reached);
        for (const std::string& slot : {torn, tornAtStart}) {
            const auto parsed = ParseJournal(olderSlot + slot);
            ASSERT_TRUE(parsed) << reached;
            // Unless the bytes that missed were the same in both (the text's first and last).
            EXPECT_EQ(*parsed, slot == newerSlot ? newer : older) << reached;
        }
    }
    EXPECT_FALSE(ParseJournal(std::string(8192, '\0')));
    std::string bothTorn = olderSlot + newerSlot;
    bothTorn[100] ^= 1;
    bothTorn[4096 + 100] ^= 1;
    EXPECT_FALSE(ParseJournal(bothTorn));
}

TEST(RunJournal, ADamagedOrForeignFileIsRefused) {
    const std::string whole = FormatJournal(RecordInAPass());
    // Every file cut short, as a torn write would leave it.
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(ParseJournal(whole.substr(0, size))) << size;

    struct Case {
        const char* name;
        std::string text;
    };
    std::string altered = whole;
    altered[altered.find("Hotovych=347") + 9] = '8';
    std::string otherVersion = whole;
    otherVersion.replace(0, 13, "tarkelo-beh 2");
    // A whole file, fingerprint and all, naming an end only the production record knows.
    const std::string finished = FormatJournal({RunEnding::Finished, 3, "", std::nullopt});
    std::string recordEnd = finished.substr(0, finished.rfind("Kontrola="));
    recordEnd.replace(recordEnd.find("Konec=hotovo"), 12, "Konec=spojeni");
    FnvHash seal;
    seal.Add(recordEnd);
    recordEnd += "Kontrola=" + seal.Hex() + "\n";
    const Case cases[] = {
        {"a digit changed", altered},      {"an end the journal never writes", recordEnd},
        {"another version", otherVersion}, {"a settings file", "[Statistika]\nKusu=5\n"},
        {"two records", whole + whole},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseJournal(c.text);
        ASSERT_FALSE(parsed) << c.name;
        EXPECT_FALSE(parsed.error().empty()) << c.name;
    }
}

}  // namespace
}  // namespace tarkelo
