#include "run/run_journal.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/file_content.h"
#include "core/file_io.h"
#include "core/fnv_hash.h"
#include "run/run_engine.h"

namespace tarkelo {
namespace {

constexpr std::string_view kFirstLine = "tarkelo-beh 1";
constexpr std::string_view kCheckKey = "Kontrola";
constexpr std::string_view kDamaged = "zaznam je poskozeny";
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::string_view kFieldPrefix = "Pole.";
constexpr std::string_view kWriteKey = "Zapis";
// A slot of the file written in place is a whole number of pages, at least twice its text, so
// that the counts growing by a digit or a longer job file name rarely lay the file out anew.
constexpr std::size_t kSlotUnit = 4096;

// The ends the journal writes and reads; the record's other ones are no end of a journal's.
bool JournalEnd(RunEnding end) {
    return end == RunEnding::Going || end == RunEnding::Finished || end == RunEnding::Stopped ||
           end == RunEnding::Closed;
}

std::string Escape(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || byte == '%') {
            text += '%';
            text += kDigits[byte >> 4];
            text += kDigits[byte & 15];
        } else {
            text += c;
        }
    }
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

template <class Integer>
std::optional<Integer> ParseInteger(std::string_view text) {
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The number at `key` within [low, high], read at full width first so that a value beyond the
// type is refused as out of range rather than as damage.
template <class Integer>
Result<Integer> Number(std::string_view key, const std::string* text, std::int64_t low,
                       std::int64_t high) {
    if (!text)
        return Failure{std::string(kDamaged) + ": chybi " + std::string(key)};
    std::int64_t value = 0;
    const char* first = text->data();
    const char* last = first + text->size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (end != last || text->empty() ||
        (error != std::errc() && error != std::errc::result_out_of_range))
        return Failure{JournalEntry(key, *text) + " neni cele cislo"};
    if (error == std::errc::result_out_of_range || value < low || value > high)
        return Failure{JournalEntry(key, *text) + " je mimo rozsah " + std::to_string(low) +
                       " az " + std::to_string(high)};
    return static_cast<Integer>(value);
}

void Put(std::string& text, std::string_view key, std::string_view value) {
    text.append(JournalEntry(key, value)).append("\n");
}

// The journal's text; `write` > 0 numbers it as a write of the file kept in place.
std::string FormatNumbered(const JournalRecord& record, std::uint64_t write) {
    std::string text(kFirstLine);
    text += '\n';
    if (JournalEnd(record.end))
        Put(text, "Konec", EndingName(record.end));
    Put(text, "Kusu", std::to_string(record.pieces));
    Put(text, "Soubor", record.jobFile);
    if (const RunPosition* p = record.position ? &*record.position : nullptr) {
        Put(text, "Uloha", p->jobFingerprint);
        Put(text, "Radku", std::to_string(p->jobLines));
        Put(text, "Cyklu", std::to_string(p->cycles));
        Put(text, "Hotovych", std::to_string(p->passesDone));
        Put(text, "Radek", std::to_string(p->selection));
        Put(text, kPendingKey, p->pending);
        Put(text, kLoopStartKey, std::to_string(p->loopStart));
        Put(text, "LoopCount", std::to_string(p->loopCount));
        Put(text, "a", std::to_string(p->values.ValueA));
        Put(text, "b", std::to_string(p->values.ValueB));
        Put(text, "d", std::to_string(p->values.ValueD));
        for (const FieldInfo& info : kFields)
            Put(text, std::string(kFieldPrefix) + std::string(info.name),
                p->fieldTexts[static_cast<std::size_t>(info.field)]);
        for (const auto& [index, line] : p->rewrittenLines)
            Put(text, std::string(kRewrittenPrefix) + std::to_string(index), line);
    }
    if (write > 0)
        Put(text, kWriteKey, std::to_string(write));
    FnvHash check;
    check.Add(text);
    Put(text, kCheckKey, check.Hex());
    return text;
}

// One whole journal text; `write` is its write's number, 0 when it has none.
Result<JournalRecord> ParseWhole(std::string_view text, std::uint64_t& write) {
    if (!text.starts_with(kFirstLine) || text.size() <= kFirstLine.size() ||
        text[kFirstLine.size()] != '\n')
        return Failure{"neni to zaznam o behu teto verze"};
    const std::size_t checkAt = text.rfind(std::string("\n") + std::string(kCheckKey) + "=");
    if (checkAt == std::string_view::npos || !text.ends_with("\n"))
        return Failure{"zaznam je neuplny"};
    FnvHash check;
    check.Add(text.substr(0, checkAt + 1));
    const std::string_view stored = text.substr(checkAt + 2 + kCheckKey.size(),
                                                text.size() - 1 - (checkAt + 2 + kCheckKey.size()));
    if (stored != check.Hex())
        return Failure{kDamaged};

    std::map<std::string, std::string, std::less<>> values;
    std::size_t at = kFirstLine.size() + 1;
    while (at <= checkAt) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return Failure{kDamaged};
        auto value = Unescape(line.substr(eq + 1));
        if (!value || !values.emplace(std::string(line.substr(0, eq)), std::move(*value)).second)
            return Failure{kDamaged};
    }

    JournalRecord record;
    const auto take = [&values](std::string_view key) -> const std::string* {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    };
    write = 0;
    if (const std::string* number = take(kWriteKey)) {
        const auto parsed = ParseInteger<std::uint64_t>(*number);
        if (!parsed)
            return Failure{kDamaged};
        write = *parsed;
    }
    const std::string* end = take("Konec");
    const std::optional<RunEnding> ending = end ? EndingFromName(*end) : std::nullopt;
    if (!ending || !JournalEnd(*ending))
        return Failure{kDamaged};
    record.end = *ending;
    // The counter counts one more at every piece: one at its maximum could not.
    const auto pieces = Number<std::int64_t>("Kusu", take("Kusu"), kInt64Min, kInt64Max - 1);
    if (!pieces)
        return Failure{pieces.error()};
    record.pieces = *pieces;
    if (const std::string* file = take("Soubor"))
        record.jobFile = *file;

    const std::string* fingerprint = take("Uloha");
    if (!fingerprint)
        return record;
    RunPosition p;
    p.jobFingerprint = *fingerprint;
    std::optional<std::string> refused;
    // Each number within its key's range: `low` and `high` are of the journal's meaning, not of
    // the type's width alone.
    const auto number = [&](std::string_view key, auto& into, std::int64_t low, std::int64_t high) {
        using Integer = std::remove_reference_t<decltype(into)>;
        if (refused)
            return;
        const auto parsed = Number<Integer>(key, take(key), low, high);
        if (parsed)
            into = *parsed;
        else
            refused = parsed.error();
    };
    constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
    // A line index is an int: the job's line count must leave the last index one.
    number("Radku", p.jobLines, 0, std::numeric_limits<int>::max());
    const std::int64_t lastLine = p.jobLines - 1;
    number("Cyklu", p.cycles, kInt32Min, kInt32Max);
    // The run counts one more pass at every piece, as the counter does.
    number("Hotovych", p.passesDone, 0, kInt64Max - 1);
    number("Radek", p.selection, -1, lastLine);
    // The loop start stands at line 0 from "Start" on, also in a job without lines.
    number(kLoopStartKey, p.loopStart, 0, std::max<std::int64_t>(lastLine, 0));
    number("LoopCount", p.loopCount, kInt32Min, kInt32Max);
    number("a", p.values.ValueA, kInt32Min, kInt32Max);
    number("b", p.values.ValueB, kInt32Min, kInt32Max);
    number("d", p.values.ValueD, kInt32Min, kInt32Max);
    if (refused)
        return Failure{*refused};
    const std::string* pending = take(kPendingKey);
    if (!pending)
        return Failure{std::string(kDamaged) + ": chybi " + std::string(kPendingKey)};
    p.pending = *pending;
    for (const FieldInfo& info : kFields) {
        const std::string key = std::string(kFieldPrefix) + std::string(info.name);
        const std::string* field = take(key);
        if (!field)
            return Failure{std::string(kDamaged) + ": chybi " + key};
        p.fieldTexts[static_cast<std::size_t>(info.field)] = *field;
    }
    for (const auto& [key, line] : values) {
        if (!key.starts_with(kRewrittenPrefix))
            continue;
        const std::string_view digits = std::string_view(key).substr(kRewrittenPrefix.size());
        const auto index = ParseInteger<int>(digits);
        // One spelling for one line: "Radek.01" is not line 1.
        if (!index || std::to_string(*index) != digits || *index < 0 || *index > lastLine)
            return Failure{JournalEntry(key, line) + " neni radek ulohy 0 az " +
                           std::to_string(lastLine)};
        p.rewrittenLines[*index] = line;
    }
    record.position = std::move(p);
    return record;
}

}  // namespace

std::string FormatJournal(const JournalRecord& record) {
    return FormatNumbered(record, 0);
}

Result<JournalRecord> ParseJournal(std::string_view text) {
    std::uint64_t write = 0;
    if (text.find('\0') == std::string_view::npos)
        return ParseWhole(text, write);
    // The file kept in place: its slots are the texts between the NUL bytes. The whole one
    // written last counts; a torn one (its fingerprint wrong) leaves the one before it.
    std::optional<JournalRecord> newest;
    std::uint64_t newestWrite = 0;
    std::optional<std::string> refused;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\0') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find('\0', at), text.size());
        Result<JournalRecord> slot = ParseWhole(text.substr(at, end - at), write);
        if (slot && (!newest || write > newestWrite)) {
            newest = std::move(slot).value();
            newestWrite = write;
        } else if (!slot && !refused) {
            refused = slot.error();
        }
        at = end;
    }
    if (newest)
        return *std::move(newest);
    return Failure{refused.value_or(std::string(kDamaged))};
}

std::string JournalEntry(std::string_view key, std::string_view value) {
    return std::string(key) + "=" + Escape(value);
}

std::string JournalPathFor(const std::string& settingsPath) {
    return settingsPath + ".beh";
}

RunJournal::RunJournal(std::string path, RunEngine& engine, ProblemSink problem, WorkQueue* queue)
    : path_(std::move(path)), engine_(engine), problem_(std::move(problem)), queue_(queue) {
    engine_.Pieces().OnReset = [this] { Write(); };
}

RunJournal::~RunJournal() {
    engine_.Pieces().OnReset = nullptr;
    Flush();  // what is queued writes to this journal
}

void RunJournal::Flush() {
    if (queue_)
        queue_->Wait();
}

void RunJournal::WaitForWrites(std::uint64_t count) const {
    std::unique_lock lock(doneMutex_);
    doneChanged_.wait(lock, [&] { return done_ >= count; });
}

void RunJournal::Record(RunEnding end) {
    Keep(end);
    Flush();
}

void RunJournal::Keep(RunEnding end) {
    const bool keepPosition = end == RunEnding::Going || (end == RunEnding::Closed && RunGoing());
    record_.end = end;
    if (!keepPosition)
        record_.position.reset();
    Write();
}

void RunJournal::RunStarted(const LoopSpan&, std::int32_t) {
    record_.jobFile = jobFile_;
    TakePosition();
}

void RunJournal::PassCompleted() {
    TakePosition();
}

void RunJournal::RunFinished() {
    Keep(RunEnding::Finished);
}

void RunJournal::RestartPressed() {
    TakePosition();
}

void RunJournal::StopPressed() {
    Keep(RunEnding::Stopped);
}

void RunJournal::TakePosition() {
    record_.end = RunEnding::Going;
    record_.position = engine_.Position();
    Write();
}

void RunJournal::Write() {
    record_.pieces = engine_.Pieces().Get();
    ++asked_;
    auto write = [this, record = record_] {
        Done(WriteFile(record));
        {
            const std::lock_guard lock(doneMutex_);
            ++done_;
        }
        doneChanged_.notify_all();
    };
    if (queue_)
        queue_->Post(std::move(write));
    else
        write();
    TakeHold();
}

Result<void, FileError> RunJournal::WriteFile(const JournalRecord& record) {
    const std::string text = FormatNumbered(record, ++writes_);
    std::optional<FileError> inPlace;
    // A slot keeps at least one NUL byte after its text, which tells it from the next one.
    if (slotBytes_ > text.size()) {
        std::string slot = text;
        slot.resize(slotBytes_, '\0');
        const Result<void, FileError> written =
            OverwriteInPlace(path_, nextSlot_ * slotBytes_, slot);
        if (written) {
            nextSlot_ = 1 - nextSlot_;
            return {};
        }
        // Removed, cut short or made read-only since: laid out anew below, if it may be.
        inPlace = written.error();
        slotBytes_ = 0;
    }
    const std::size_t slotBytes =
        std::max(kSlotUnit, (2 * text.size() / kSlotUnit + 1) * kSlotUnit);
    std::string file = text;
    file.resize(2 * slotBytes, '\0');
    if (const std::optional<FileError> failed = ReplaceFileContent(path_, file))
        return Failure{inPlace.value_or(*failed)};
    slotBytes_ = slotBytes;
    nextSlot_ = 1;
    return {};
}

void RunJournal::Done(const Result<void, FileError>& written) {
    if (!written) {
        // Said once, and the run held once: a journal that cannot be written usually stays so
        // until something changes, and the operator who goes on with "Pauza" has decided for
        // this run without one. The hold writes again (RunHeld), which fails quietly.
        if (!std::exchange(failing_, true)) {
            if (problem_)
                problem_("Zurnal behu nelze zapsat: " + path_ + ": " + written.error().text);
            holdAsked_.store(true);
        }
    } else {
        failing_ = false;
        written_.store(true);
    }
}

void RunJournal::TakeHold() {
    if (holdAsked_.exchange(false))
        engine_.HoldIfGoing(HoldReason::JournalFailed);
}

}  // namespace tarkelo
