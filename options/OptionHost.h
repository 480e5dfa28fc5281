#pragma once

#include "settings/ActiveSettings.h"
#include "settings/Folders.h"

namespace wk {

// What the options dialog asks of the main window: the settings in effect, and the places
// where a saved environment shows at once.
class OptionHost {
public:
    virtual ~OptionHost() = default;
    virtual TActiveSettings& ActiveSettings() = 0;
    virtual const Folders& FolderPaths() const = 0;
    // The place chosen for the database and not yet moved to; it outlives the dialog.
    virtual QString& PendingDbPath() = 0;
    // The opacity while the pointer is away, shown at once while the slider moves.
    virtual void PreviewOpacity(int alphaBlend) = 0;
    // After a save: the environment menu's check mark and caption, the status bar, the
    // split-mode indicator and the window's own settings show environment n.
    virtual void EnvironmentSaved(int environment) = 0;
    // The program's database channels, so the next statement opens the database that is
    // now in use.
    virtual void CloseWorkConnection() = 0;
};

} // namespace wk
