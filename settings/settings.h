#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "job/fields.h"
#include "link/port_settings.h"
#include "settings/settings_path.h"

namespace tarkelo {

// The window's stored settings: the parameter fields, the job file name and the tick interval.
class WindowSettingsTarget : public virtual ParameterFields {
  public:
    virtual std::string JobFileName() const = 0;
    virtual void SetJobFileName(std::string name) = 0;
    virtual int TrackBarPosition() const = 0;
    // Clamps to the track bar's range; changes the tick period only when the position really
    // changes.
    virtual void SetTrackBarPosition(int position) = 0;
    virtual int TickInterval() const = 0;  // the tick period in ms
    // The piece counter (Statistika/Kusu); a target without one neither reads nor writes it.
    virtual std::optional<std::int64_t> PieceCount() const { return std::nullopt; }
    virtual void SetPieceCount(std::int64_t) {}
};

// Section Serial: Com and BaudRate, by default those of a PortSettings{} (no port, 4800).
PortSettings LoadPortSettings(const std::string& path);
// Throws tarkelo::Error("Unable to write to <path> (<reason>)"); then nothing of the operation is
// written.
void SavePortSettings(const PortSettings& port, const std::string& path);
// The two operations on the settings file that `path` names at each call.
PortSettingsStore PortSettingsFile(std::function<std::string()> path);

// Program/JmenoProgramu, the seven parameter keys of Parametry (each with its field's text as the
// default) and Nastaveni/Interval (the default tick period unless it reads as an integer) as track
// bar position.
void LoadWindowSettings(WindowSettingsTarget& window, const std::string& path);
// Writes Program, Parametry and Nastaveni; Interval is the tick period. Throws
// tarkelo::Error("Unable to write to <path> (<reason>)"); then nothing of the operation is written.
// Statistika/Kusu, the piece counter, is read (0 unless it is a whole number from 0 up) and
// written along with them when the window keeps one.
void SaveWindowSettings(const WindowSettingsTarget& window, const std::string& path);

// Editor/KodovaStranka: the number of the code page job text is shown and typed in (1250 for
// Windows-1250, 28591 for Latin-1), set by hand in the file and never written by the program;
// nothing when the key is missing or not an integer.
std::optional<int> LoadCodePageNumber(const std::string& path);

// Program/Poznamky: 1 makes the run pass over note lines (starting with ';') without sending
// them; anything else, or no key, sends them as every other line, as job files written before
// notes may expect. Set by hand and never written by the program.
bool LoadNotesSkipped(const std::string& path);

// Zmetky/Duvody: the reasons a booking of scrap is chosen from, separated by ";" (blanks around
// each taken off, empty ones left out); delka, odizolovani, poskozena izolace, jiny when the key
// is missing or names none. Set by hand and never written by the program.
std::vector<std::string> LoadScrapReasons(const std::string& path);

}  // namespace tarkelo
