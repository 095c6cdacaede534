#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "job/fields.h"
#include "job/line_list.h"

namespace tarkelo {

// The controls of the window that the sequencer reads and sets. The window implements it; the
// dry run and the tests have stand-ins of their own.
// ParameterFields is a virtual base: the window also implements the settings file's view of it.
class SequencerControls : public virtual ParameterFields {
  public:
    // "Start" (Button4) and "Pauza" (Button5).
    virtual bool StartEnabled() const = 0;
    virtual void SetStartEnabled(bool enabled) = 0;
    virtual bool PauseEnabled() const = 0;
    virtual void SetPauseEnabled(bool enabled) = 0;

    // The running list ListBox1 lies on top of the job editor; hiding it shows the editor.
    virtual void SetRunningListVisible(bool visible) = 0;
    // The editor's lines as the editor shows them (word wrap applied, final empty line dropped).
    virtual LineList EditorLines() const = 0;

    virtual int RunningCount() const = 0;
    virtual std::string RunningLine(int index) const = 0;
    // Replacing a line keeps the selection where it is.
    virtual void SetRunningLine(int index, std::string_view text) = 0;
    virtual void FillRunningList(LineList lines) = 0;
    // The selection of the running list is the sequencer's position: CurrentLine, -1 for none.
    virtual int Selection() const = 0;
    virtual void SetSelection(int index) = 0;

    // StatusLabels[motor], motor 1..3.
    virtual void SetStatusLabel(int motor, std::string_view text) = 0;
    // Step 3 of the tick: let the events that are waiting run (replies, presses, edits).
    virtual void ProcessWaitingEvents() = 0;
    // The tick timer follows the run engine's period; Label18 shows it.
    virtual void SetTickInterval(int milliseconds) = 0;
    virtual void SetTickLabel(std::string_view text) = 0;
};

}  // namespace tarkelo
