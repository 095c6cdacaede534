/*
 * Keeps the window's controls as plain values, so the engine and the settings loader can work
 * without a screen. Setters mimic the widgets where it matters: indexes outside the list are
 * ignored or clear the selection, and a track bar move calls back.
 */
#include "tools/dryrun/dry_run_controls.h"

#include <algorithm>

#include "job/job_text.h"

namespace tarkelo::dryrun {
namespace {

std::size_t Slot(Field field) {
    return static_cast<std::size_t>(field);
}

}  // namespace

DryRunControls::DryRunControls() {
    // The texts the fields hold when the window is created.
    for (const FieldInfo& info : kFields) {
        fields_[Slot(info.field)] = std::string(info.initialText);
    }
}

std::string DryRunControls::FieldText(Field field) const {
    return fields_[Slot(field)];
}

void DryRunControls::SetFieldText(Field field, std::string_view text) {
    fields_[Slot(field)] = std::string(text);
}

LineList DryRunControls::EditorLines() const {
    // The dry run's editor has no word wrap.
    JobText text;
    text.Assign(editorText_);
    return text.CopiedLines();
}

std::string DryRunControls::RunningLine(int index) const {
    if (index < 0 || index >= RunningCount())
        return {};
    return std::string(runningList_.At(static_cast<std::size_t>(index)));
}

void DryRunControls::SetRunningLine(int index, std::string_view text) {
    if (index < 0 || index >= RunningCount())
        return;
    runningList_.Replace(static_cast<std::size_t>(index), text);
}

void DryRunControls::FillRunningList(LineList lines) {
    runningList_ = std::move(lines);
    // The old index belonged to the replaced lines, so a new list starts with nothing selected.
    selection_ = -1;
}

void DryRunControls::SetSelection(int index) {
    selection_ = (index >= 0 && index < RunningCount()) ? index : -1;
}

void DryRunControls::SetStatusLabel(int motor, std::string_view text) {
    // Motors are numbered from 1 and the array from 0; the caller must pass 1 to 3, as nothing is
    // checked here.
    statusLabels_[static_cast<std::size_t>(motor - 1)] = std::string(text);
}

void DryRunControls::SetTrackBarPosition(int position) {
    const int clamped = tick_period::ClampPosition(position);
    // Compared after clamping, so a position beyond the end counts as no move when the bar is
    // already at that end.
    if (clamped == trackBarPosition_)
        return;
    trackBarPosition_ = clamped;
    if (onTrackBarChange)
        onTrackBarChange(clamped);
}

}  // namespace tarkelo::dryrun
