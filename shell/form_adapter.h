#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "port/port_link.h"
#include "run/sequencer_controls.h"
#include "settings/settings.h"
#include "shell/form_layout.h"
#include "widgets/code_page.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace tarkelo {

class RunEngine;

// The window's controls as the run engine, the port link and the settings file see them: one
// small object that reads and sets the widgets, so the window itself only binds events.
class FormAdapter final : public SequencerControls,
                          public LinkControls,
                          public WindowSettingsTarget {
  public:
    FormAdapter(QWidget& form, const FormControls& controls) : form_(form), c_(controls) {}
    // The engine that keeps the tick period and the piece count; set once it exists.
    void Attach(RunEngine& engine) { engine_ = &engine; }

    // ParameterFields (through both the sequencer's and the settings' interfaces).
    std::string FieldText(Field field) const override;
    void SetFieldText(Field field, std::string_view text) override;

    // SequencerControls.
    bool StartEnabled() const override;
    void SetStartEnabled(bool enabled) override;
    bool PauseEnabled() const override;
    void SetPauseEnabled(bool enabled) override;
    void SetRunningListVisible(bool visible) override;
    LineList EditorLines() const override;
    int RunningCount() const override;
    std::string RunningLine(int index) const override;
    void SetRunningLine(int index, std::string_view text) override;
    void FillRunningList(LineList lines) override;
    int Selection() const override;
    void SetSelection(int index) override;
    void SetStatusLabel(int motor, std::string_view text) override;
    void ProcessWaitingEvents() override;
    void SetTickInterval(int milliseconds) override;
    void SetTickLabel(std::string_view text) override;

    // The run steps on by itself: "Start" is disabled and "Pauza" does not hold it. The running
    // list's selection is the run's position then, and only the run moves it.
    bool RunStepsOn() const;

    // LinkControls.
    std::string Edit1Text() const override;
    void SetEdit1Text(std::string text) override;
    void SetButton1Visible(bool visible) override;
    void SetLamp(LampColor color) override;
    void ShowOpenFailedBox(const std::string& detail) override;

    // WindowSettingsTarget.
    std::string JobFileName() const override { return jobFileName_; }
    void SetJobFileName(std::string name) override { jobFileName_ = std::move(name); }
    int TrackBarPosition() const override;
    void SetTrackBarPosition(int position) override;
    int TickInterval() const override;
    std::optional<std::int64_t> PieceCount() const override;
    void SetPieceCount(std::int64_t pieces) override;

    // The motor state labels drawn grey while the port is closed, so a stale "OK" is not taken
    // for a live one; their last text stays.
    void GreyStateLabels(bool grey);

    // Shows and takes the job text, the fields and the controller's texts in this code page;
    // the fields refuse a character it cannot hold.
    void SetCodePage(CodePage page);

  private:
    std::string FieldBytes(const QLineEdit& edit) const;
    QLineEdit* FieldEdit(Field field) const;
    void SetRunButtonEnabled(QPushButton& button, bool enabled);

    // Labels 5, 7 and 9: the states of motors 1, 2 and 3.
    std::array<StateLabel*, 3> StateLabels() const { return {c_.Label5, c_.Label7, c_.Label9}; }

    QWidget& form_;
    const FormControls& c_;  // built after the adapter: read only once the window has them
    RunEngine* engine_ = nullptr;
    std::string jobFileName_;
    CodePage codePage_ = CodePage::Latin1;
};

}  // namespace tarkelo
