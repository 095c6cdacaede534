/*
 * Hands out lines as views into one buffer and finds each line's end from the start that follows
 * it. Text and index may be shared with the editor or with other lists, so OwnText and OwnStarts
 * give this list its own copy before a change. Append writes new bytes, while AddRow and
 * AddContinuedRow only index rows of text that is already there. At looks for a replaced line
 * first, then for continued rows, then in the plain index.
 */
#include "job/line_list.h"

#include <stdexcept>

namespace tarkelo {

LineList::LineList()
    : text_(std::make_shared<const std::string>()), starts_(std::make_shared<const LineStarts>()) {}

LineList::LineList(std::initializer_list<std::string_view> lines) : LineList() {
    for (std::string_view line : lines) Append(line);
}

LineList::LineList(const std::vector<std::string>& lines) : LineList() {
    std::size_t bytes = 0;
    // One byte more for each line's separator.
    for (const std::string& line : lines) bytes += line.size() + 1;
    Reserve(bytes, lines.size());
    for (const std::string& line : lines) Append(line);
}

LineList::LineList(std::shared_ptr<const std::string> text,
                   std::shared_ptr<const LineStarts> starts, std::size_t count)
    : text_(std::move(text)), starts_(std::move(starts)), count_(count) {}

LineList::LineList(std::shared_ptr<const std::string> text)
    : text_(std::move(text)), starts_(std::make_shared<const LineStarts>()), rowsOfText_(true) {}

std::string& LineList::OwnText() {
    if (text_.use_count() > 1)
        text_ = std::make_shared<const std::string>(*text_);
    return const_cast<std::string&>(*text_);
}

LineStarts& LineList::OwnStarts() {
    // The index may hold more starts than this list counts. They are cut off here, so that the
    // next start added lands at index count_.
    if (starts_.use_count() > 1 || starts_->Size() != count_)
        starts_ = std::make_shared<const LineStarts>(starts_->Prefix(count_));
    return const_cast<LineStarts&>(*starts_);
}

void LineList::Reserve(std::size_t bytes, std::size_t lines) {
    OwnLines();
    // With no bytes to reserve, a shared text stays shared, as suits a list that only adds rows.
    if (bytes > 0)
        OwnText().reserve(bytes);
    OwnStarts().Reserve(lines);
}

void LineList::OwnLines() {
    if (!continued_)
        return;
    LineList own;
    // At resolves continued rows and replaced lines, so the copy holds the texts as they read.
    // `own` has no continued rows, which ends the recursion through Append.
    for (std::size_t i = 0; i < count_; ++i) own.Append(At(i));
    *this = std::move(own);
}

void LineList::Append(std::string_view line) {
    OwnLines();
    facts_.reset();
    if (count_ < starts_->Size()) {
        // Lines dropped from a shared text: the text ends where the kept lines end.
        const std::size_t end = count_ > 0 ? (*starts_)[count_] - 1 : 0;
        // Two lines kept of "a\nb\n" (starts 0, 2, 4) end at 4 - 1 = 3, which leaves "a\nb". This
        // has to come before OwnStarts, which cuts off the start read here.
        OwnText().resize(end);
    }
    LineStarts& starts = OwnStarts();
    std::string& text = OwnText();
    // Rows added before end where the next line begins; the separator keeps that true.
    if (count_ > 0)
        text += '\n';
    starts.Add(text.size());
    text.append(line);
    if (!joined_.empty())
        joined_.push_back(false);
    ++count_;
}

void LineList::AddRow(std::size_t begin, bool joined) {
    facts_.reset();
    // count_ must still be the old count here, because OwnStarts trims the index to it.
    OwnStarts().Add(begin);
    // Lines added while no flags were kept get theirs now, as not joined.
    if (joined_.size() != count_)
        joined_.resize(count_, false);
    joined_.push_back(joined);
    ++count_;
}

void LineList::AddContinuedRow(std::size_t line, std::size_t begin) {
    facts_.reset();
    // Copies of this list share the continued rows, so they are copied before the change.
    if (!continued_ || continued_.use_count() > 1)
        continued_ =
            std::make_shared<const ContinuedRows>(continued_ ? *continued_ : ContinuedRows{});
    auto& rows = const_cast<ContinuedRows&>(*continued_);
    // The lines before it and their continued rows come first: its line's own row, then the
    // rows added before it.
    rows.indexes.Add(line + 1 + rows.begins.Size());
    rows.begins.Add(begin);
    ++count_;
}

std::string_view LineList::WithContinuedRows(std::size_t index) const {
    // The lookups below use the unchecked [], so a bad index has to be stopped here.
    if (index >= count_)
        throw std::out_of_range("no such row");
    const LineStarts& begins = continued_->begins;
    const LineStarts& indexes = continued_->indexes;
    // The continued rows up to this one; the rows before it are its line's and theirs.
    const std::size_t upTo = indexes.UpperBound(0, index);
    const std::size_t line = index - upTo;
    const bool continues = upTo > 0 && indexes[upTo - 1] == index;
    const std::size_t begin = continues ? begins[upTo - 1] : (*starts_)[line];
    std::size_t end = 0;
    if (upTo < indexes.Size() && indexes[upTo] == index + 1)
        end = begins[upTo];  // the line goes on in the next row
    else
        end = line + 1 < starts_->Size() ? (*starts_)[line + 1] - 1 : text_->size();
    return std::string_view(*text_).substr(begin, end - begin);
}

std::string_view LineList::At(std::size_t index) const {
    if (!replaced_.empty()) {
        const auto found = replaced_.find(index);
        if (found != replaced_.end())
            return found->second;
    }
    if (continued_)
        return WithContinuedRows(index);
    const LineStarts& starts = *starts_;
    const std::size_t begin = starts.At(index);
    std::size_t end = text_->size();
    if (index + 1 < starts.Size()) {
        const bool joined = !joined_.empty() && joined_[index];
        end = starts[index + 1] - (joined ? 0 : 1);
    } else if (rowsOfText_) {
        // The last row added: it ends at its line's end.
        const std::size_t separator = text_->find('\n', begin);
        end = separator == std::string::npos ? text_->size() : separator;
    }
    return std::string_view(*text_).substr(begin, end - begin);
}

void LineList::Replace(std::size_t index, std::string_view text) {
    if (index >= count_)
        return;
    // The new text is kept by index, so the shared buffer and the line starts stay as they are.
    replaced_[index] = std::string(text);
    facts_.reset();
}

std::vector<std::string> LineList::ToVector() const {
    std::vector<std::string> lines;
    lines.reserve(Size());
    for (std::size_t i = 0; i < Size(); ++i) lines.emplace_back(At(i));
    return lines;
}

bool operator==(const LineList& a, const LineList& b) {
    if (a.Size() != b.Size())
        return false;
    // Only the texts count, not how they are stored: a list with wrapped rows can equal one made
    // of separate lines.
    for (std::size_t i = 0; i < a.Size(); ++i) {
        if (a.At(i) != b.At(i))
            return false;
    }
    return true;
}

}  // namespace tarkelo
