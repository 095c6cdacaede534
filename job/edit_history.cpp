/*
 * Keeps the edits in one vector split at done_: steps below it are in effect, the rest can be
 * redone, and undo and redo only move that boundary.
 */
#include "job/edit_history.h"

#include <utility>

namespace tarkelo {

void EditHistory::Record(EditStep step) {
    steps_.resize(done_);
    EditStep* previous = steps_.empty() ? nullptr : &steps_.back();
    // "b" typed at 5 joins "a" typed at 4, since 4 + 1 == 5.
    if (step.typing && previous != nullptr && previous->typing && step.removed.empty() &&
        previous->removed.empty() && previous->at + previous->inserted.size() == step.at) {
        previous->inserted += step.inserted;
        return;
    }
    steps_.push_back(std::move(step));
    ++done_;
}

void EditHistory::Clear() {
    steps_.clear();
    done_ = 0;
}

const EditStep* EditHistory::TakeBack() {
    return done_ == 0 ? nullptr : &steps_[--done_];
}

const EditStep* EditHistory::DoAgain() {
    return done_ == steps_.size() ? nullptr : &steps_[done_++];
}

}  // namespace tarkelo
