/*
 * An in-memory window for the settings tests: the setters and getters work on public members,
 * which a test can also fill or compare directly.
 */
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "run/tick_period.h"
#include "settings/settings.h"

namespace tarkelo::testing {

// The window's stored controls with the texts they have when the window is created.
class FakeWindow : public WindowSettingsTarget {
  public:
    // at() throws std::out_of_range for a field missing from the map, whereas SetFieldText adds
    // it.
    std::string FieldText(Field field) const override { return fields.at(field); }
    void SetFieldText(Field field, std::string_view text) override {
        fields[field] = std::string(text);
    }
    std::string JobFileName() const override { return jobFileName; }
    void SetJobFileName(std::string name) override { jobFileName = std::move(name); }
    int TrackBarPosition() const override { return position; }
    void SetTrackBarPosition(int requested) override {
        // Logged before clamping and the early return, so out-of-range and repeated requests show
        // up too.
        requestedPositions.push_back(requested);
        const int clamped = tick_period::ClampPosition(requested);
        // A request that clamps to the current position leaves tickInterval as it is, even if a
        // test set it directly.
        if (clamped == position)
            return;
        position = clamped;
        tickInterval = tick_period::Milliseconds(clamped);  // the window's period follows
    }
    int TickInterval() const override { return tickInterval; }

    std::map<Field, std::string> fields{
        {Field::Edit2, "10"},  {Field::Edita, "100"},  {Field::Editb, "100"},
        {Field::Edit4, "100"}, {Field::Edit6, "1,33"}, {Field::Editc, "0"},
        {Field::Editd, "0"},   {Field::Edite, "100"},  {Field::Editf, "100"},
    };
    std::string jobFileName;
    int position = tick_period::kDefaultPosition;
    int tickInterval = tick_period::kDefaultMs;
    // Oldest first, and empty until the first SetTrackBarPosition, so back() is valid only after
    // one.
    std::vector<int> requestedPositions;
};

}  // namespace tarkelo::testing
