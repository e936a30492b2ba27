// The KWin script (resources/focus/kwin, as the build configures it into bin/focus), run by node
// against stand-ins of what KWin gives it: it reports the focused window to the program's
// ReportFocusedWindow with three strings (class, title, process ID), at its start and at every
// focus change, and nothing for a focus on no window. The GNOME Shell extension's builds have
// gnome_extensions_test.mjs.
// Usage: node focus_reporters_test.js BIN_DIR/focus BUS_NAME
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const [focusDir, busName] = process.argv.slice(2);
const busPath = '/' + busName.replace(/\./g, '/');
let failures = 0;
function test(name, body) {
    try {
        body();
        console.log(`ok ${name}`);
    } catch (e) {
        failures += 1;
        console.log(`FAIL ${name}\n${e.stack}`);
    }
}

// A Qt signal as a KWin script sees it.
function signal() {
    const slots = [];
    return { connect: (f) => slots.push(f), emit: (...a) => slots.forEach((f) => f(...a)) };
}

// ---- KWin: the script, with workspace and callDBus as KWin 6 or KWin 5 gives them.
function runKWinScript(version, active) {
    const calls = [];
    const workspace = {};
    const activated = signal();
    if (version === 6) {
        workspace.windowActivated = activated;
        workspace.activeWindow = active;
    } else {
        workspace.clientActivated = activated;
        workspace.activeClient = active;
    }
    const context = vm.createContext({
        workspace,
        callDBus: (...args) => calls.push(args),
    });
    const file = path.join(focusDir, 'kwin', 'rivelo-focus.js');
    vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
    return { calls, activated };
}

const report = (cls, title, pid) =>
    [busName, busPath, busName, 'ReportFocusedWindow', cls, title, pid];

for (const version of [6, 5]) {
    test(`KWin ${version}: the active window at the start, then every activation`, () => {
        const game = { resourceClass: 'steam_app_570', caption: 'Dota 2', pid: 4242 };
        const { calls, activated } = runKWinScript(version, game);
        assert.deepStrictEqual(calls, [report('steam_app_570', 'Dota 2', '4242')]);
        activated.emit({ resourceClass: 'org.kde.dolphin', caption: 'Home — Dolphin', pid: 77 });
        // A window whose process is not known (pid 0 or -1) and one without a caption.
        activated.emit({ resourceClass: 'xterm', caption: undefined, pid: -1 });
        activated.emit(null); // the desktop: nothing
        assert.deepStrictEqual(calls.slice(1), [
            report('org.kde.dolphin', 'Home — Dolphin', '77'),
            report('xterm', '', ''),
        ]);
        // Every argument a string (callDBus drops undefined ones and passes numbers as it likes).
        for (const c of calls) {
            assert.strictEqual(c.length, 7);
            c.forEach((a) => assert.strictEqual(typeof a, 'string'));
        }
    });
}

test('KWin: no active window at the start reports nothing', () => {
    assert.deepStrictEqual(runKWinScript(6, null).calls, []);
});

process.exit(failures === 0 ? 0 : 1);
