#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "run/sequencer_controls.h"
#include "run/tick_period.h"
#include "settings/settings.h"

namespace tarkelo::dryrun {

// The window's controls as the dry run keeps them: no editor width, so no line wraps.
class DryRunControls final : public SequencerControls, public WindowSettingsTarget {
  public:
    DryRunControls();

    std::string FieldText(Field field) const override;
    void SetFieldText(Field field, std::string_view text) override;

    bool StartEnabled() const override { return startEnabled_; }
    void SetStartEnabled(bool enabled) override { startEnabled_ = enabled; }
    bool PauseEnabled() const override { return pauseEnabled_; }
    void SetPauseEnabled(bool enabled) override { pauseEnabled_ = enabled; }

    // The dry run has no window: its running list is always there to be read.
    void SetRunningListVisible(bool) override { /* nothing to show or hide */
    }
    LineList EditorLines() const override;
    void SetEditorText(std::string text) { editorText_ = std::move(text); }

    int RunningCount() const override { return static_cast<int>(runningList_.Size()); }
    std::string RunningLine(int index) const override;
    void SetRunningLine(int index, std::string_view text) override;
    void FillRunningList(LineList lines) override;
    int Selection() const override { return selection_; }
    // Like a list box, an index outside the list removes the selection.
    void SetSelection(int index) override;

    void SetStatusLabel(int motor, std::string_view text) override;
    std::string StatusLabel(int motor) const { return statusLabels_[motor - 1]; }
    void ProcessWaitingEvents() override {
        if (onProcessWaitingEvents)
            onProcessWaitingEvents();
    }
    void SetTickInterval(int milliseconds) override { tickInterval_ = milliseconds; }
    void SetTickLabel(std::string_view text) override { tickLabel_ = std::string(text); }

    // The settings file's view of the window.
    std::string JobFileName() const override { return jobFileName_; }
    void SetJobFileName(std::string name) override { jobFileName_ = std::move(name); }
    int TrackBarPosition() const override { return trackBarPosition_; }
    void SetTrackBarPosition(int position) override;
    int TickInterval() const override { return tickInterval_; }

    // Step 3 of the tick: the simulated controller's answers and the scenario's actions.
    std::function<void()> onProcessWaitingEvents;
    // Runs the engine's tick period change when the track bar really moves.
    std::function<void(int position)> onTrackBarChange;

  private:
    std::array<std::string, 9> fields_;
    bool startEnabled_ = true;
    bool pauseEnabled_ = false;
    std::string editorText_;
    LineList runningList_;
    int selection_ = -1;
    std::array<std::string, 3> statusLabels_{"N/A", "N/A", "N/A"};
    int tickInterval_ = tick_period::kDefaultMs;  // follows the engine's period
    std::string tickLabel_ = "N/A";
    std::string jobFileName_;
    int trackBarPosition_ = tick_period::kDefaultPosition;
};

}  // namespace tarkelo::dryrun
