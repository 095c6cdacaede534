#pragma once

#include <cstdint>

#include "job/number_format.h"
#include "job/parameters.h"
#include "job/run_status.h"
#include "job/sequencer_controls.h"
#include "link/byte_channel.h"
#include "link/link_state.h"
#include "link/protocol.h"

namespace tarkelo {

// The sequencer's own flags and loop register; the window owns them.
struct SequencerState {
    bool MotorsReady = false;
    bool Paused = false;
    std::int32_t LoopStart = 0;
    std::int32_t LoopCount = 0;
};

// Steps through the running job program on the periodic tick and carries out the run controls.
// The tick takes the next line only when all three motors report OK, or after "Dal".
class Sequencer {
  public:
    Sequencer(SequencerControls& controls, SequencerState& state, ParameterValues& values,
              LinkState& link, const ByteChannel& port, ControllerProtocol& protocol,
              const NumberFormat& format)
        : controls_(controls),
          state_(state),
          values_(values),
          link_(link),
          port_(port),
          protocol_(protocol),
          format_(format) {}

    // Whoever watches the run (the status line); null for nobody. It changes nothing in the run.
    void SetEvents(RunEvents* events) { events_ = events; }

    void Timer2Timer();
    void AdvanceLine();

    void Button4Click();  // "Start"
    void Button5Click();  // "Pauza"
    void Button6Click();  // "Restart"
    void Button7Click();  // "STOP"
    void Button8Click();  // "Dal"
    // A new track bar position p: tick period p x 10 ms.
    void TrackBar1Change(int position);

  private:
    SequencerControls& controls_;
    SequencerState& state_;
    ParameterValues& values_;
    LinkState& link_;
    const ByteChannel& port_;
    ControllerProtocol& protocol_;
    const NumberFormat& format_;
    RunEvents* events_ = nullptr;
};

}  // namespace tarkelo
