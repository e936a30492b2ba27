#pragma once
// The focus sources whose desktop reports over the session bus: a part of the program that runs
// inside the desktop's shell (the KWin script, the GNOME Shell extension; resources/focus) calls
// ReportFocusedWindow on the program's interface. BusService takes such a call only from the
// connection that owns the shell's own bus name (org.kde.KWin, org.gnome.Shell), and only while a
// source is started; the source hands the report on, with the executable read from the process.
#include "ports/focus_source.h"
#include "services/focus_desktop.h"
#include "services/program_api.h"
#include "settings/file_access.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace rivelo {

class BusService;

class BusFocusSource : public FocusSource {
public:
    // The executable's file name of a process ("" when it cannot be read).
    using ExeOf = std::function<std::string(std::uint32_t pid)>;
    BusFocusSource(BusService& bus, ExeOf exeOf) : bus_(bus), exeOf_(std::move(exeOf)) {}
    ~BusFocusSource() override;

    // The bus name whose owner alone may report.
    virtual QString reporterName() const = 0;
    // The unique name that owns it now, as the bus last told ("" none, or not known yet): kept
    // up to date by the bus's own signals, so that a report costs no call.
    const QString& reporterOwner() const { return owner_; }
    // A report BusService accepted.
    void deliver(const FocusReport& report);

    bool start(Handler handler) override;
    void stop() override;

protected:
    // What the desktop needs before reports come; false when it cannot report.
    virtual bool prepare() = 0;
    virtual void release() {}
    // The first report of this source came (said once, so the log tells which source reports).
    virtual void firstReport() {}
    BusService& bus() { return bus_; }

private:
    void watchReporter();

    BusService& bus_;
    ExeOf exeOf_;
    Handler handler_;
    bool started_ = false;
    bool reported_ = false;
    QString owner_;
    std::unique_ptr<QDBusServiceWatcher> ownerWatch_;
};

// KWin (Plasma 5 and 6, Wayland and X11): a copy of the script that reports to this program's own
// connection is loaded through KWin's scripting interface (org.kde.KWin /Scripting: any leftover
// of ours unloaded, loadScript, then start) and unloaded at stop.
class KWinFocusSource final : public BusFocusSource {
public:
    KWinFocusSource(BusService& bus, ExeOf exeOf, std::string scriptPath);
    QString reporterName() const override;

private:
    bool prepare() override;
    void release() override;
    void firstReport() override;
    QString writeScriptCopy();
    void removeScriptCopy();
    void loadScript(const std::weak_ptr<int>& run, const QString& script);
    void startScripts(const std::weak_ptr<int>& run);

    std::string scriptPath_; // the installed script
    QString scriptCopy_;     // this start's copy ("" none)
    bool loaded_ = false;
    std::shared_ptr<int> run_; // the current start; its calls' answers count while it lives
};

// GNOME Shell on Wayland: the extension reports once the user has enabled it. Which of its two
// builds fits is decided by the Shell's version (its ShellVersion property). Missing or switched
// off, the user is told once how to enable that one (tell: the status line and stderr); reports
// count from whenever it is enabled.
class GnomeFocusSource final : public BusFocusSource {
public:
    using Tell = std::function<void(const FileNotice&)>;
    // extensionsFolder: the folder that holds both builds' folders, named by their UUIDs (where
    // the package installs them, or bin/focus/gnome-shell in a build tree).
    GnomeFocusSource(BusService& bus, ExeOf exeOf, Tell tell, std::string extensionsFolder);
    QString reporterName() const override;

    // Broken: GNOME Shell has it but does not run it (an error, or made for another version).
    enum class ExtensionState { Enabled, Disabled, Broken, Missing, Unknown };
    // What org.gnome.Shell.Extensions GetExtensionInfo says of the extension (waits for it).
    ExtensionState extensionState(const char* uuid);
    // The same from GetExtensionInfo's answer.
    static ExtensionState stateFromInfo(const QDBusMessage& info);

private:
    bool prepare() override;
    void release() override;
    void askExtensionState(const std::weak_ptr<int>& run, const char* uuid);
    std::shared_ptr<int> run_;
    bool told_ = false;

    Tell tell_;
    std::string extensionsFolder_;
};

// The UUID of an extension build (rivelo_app_id.h).
const char* gnomeExtensionUuid(GnomeExtensionBuild build);

// The advice for a missing or switched-off extension (English; stderr and the notice's full
// text): uuid is the build that fits the Shell, packagedFolder where that build lies.
std::string gnomeExtensionAdvice(GnomeFocusSource::ExtensionState state, const std::string& uuid,
                                 const std::string& packagedFolder);

} // namespace rivelo
