#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarkelo {

// One edit of a text: at byte `at`, `removed` was replaced by `inserted`.
struct EditStep {
    std::size_t at;
    std::string removed;
    std::string inserted;
    bool typing;  // typed characters, which join the typing just before them
};

// The undo history of an editor's text: the steps in effect and, after them, the steps taken
// back that can be done again. It records and hands out steps; applying them to the text is the
// text's business.
class EditHistory {
  public:
    // Records a step just made. Steps taken back are dropped; typing that goes on right where the
    // previous typing ended (nothing removed by either) joins it, so characters typed one after
    // another are one step.
    void Record(EditStep step);
    // Forgets every step (a new text was loaded).
    void Clear();

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The step to take back, or to do again; nullptr when there is none. The step stays valid
    // until the next Record or Clear.
    const EditStep* TakeBack();
    const EditStep* DoAgain();

  private:
    std::vector<EditStep> steps_;
    std::size_t done_ = 0;  // steps in effect; those after them can be done again
};

}  // namespace tarkelo
