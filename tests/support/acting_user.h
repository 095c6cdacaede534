#pragma once

#include "run_command.h"

namespace tarkelo::testing {

// Takes `user`'s ids (as setpriv does for RunCommand) for good: for a forked child about to run
// a program, one exec cheaper than setpriv. Nothing changes for RunAs::Self or when not root.
// False when the switch failed.
bool BecomeUser(RunAs user);

// This process acts as `user` (its effective ids and groups) until the object ends, so a test
// can call a routine in-process as the operator would run it. Nothing changes for RunAs::Self or
// when not root.
class ActingUser {
  public:
    explicit ActingUser(RunAs user);
    ~ActingUser();
    ActingUser(const ActingUser&) = delete;
    ActingUser& operator=(const ActingUser&) = delete;

  private:
    bool switched_ = false;
};

}  // namespace tarkelo::testing
