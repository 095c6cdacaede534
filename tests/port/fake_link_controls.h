#pragma once

#include <functional>
#include <string>
#include <vector>

#include "port/port_link.h"

namespace tarkelo::test {

// The "COM port" group of the window, recording what the link steps do to it.
class FakeLinkControls : public LinkControls {
  public:
    std::string Edit1Text() const override { return edit1; }
    void SetEdit1Text(std::string text) override {
        if (text == edit1) {
            return;
        }
        edit1 = std::move(text);
        if (onEdit1Change) {
            onEdit1Change();
        }
    }
    void SetButton1Visible(bool visible) override { button1Visible = visible; }
    void SetLamp(LampColor color) override { lamps.push_back(color); }
    void ShowOpenFailedBox(const std::string& detail) override {
        ++boxes;
        details.push_back(detail);
        if (whileBoxShown) {
            whileBoxShown();
        }
    }

    LampColor Lamp() const { return lamps.empty() ? LampColor::Red : lamps.back(); }

    std::string edit1 = "1";
    std::vector<std::string> details;  // the extra line of each box shown
    bool button1Visible = true;
    std::vector<LampColor> lamps;
    int boxes = 0;
    std::function<void()> onEdit1Change;
    std::function<void()> whileBoxShown;
};

}  // namespace tarkelo::test
