// The desktops' focus reporters (resources/focus, as the build configures them into bin/focus),
// run by node against stand-ins of what KWin and GNOME Shell give them: each reports the focused
// window to the program's ReportFocusedWindow with three strings (class, title, process ID), at
// its start and at every focus change, and nothing for a focus on no window.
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

// ---- GNOME Shell 43/44: the extension, with imports.gi and global.display stood in for.
function loadExtension() {
    const calls = [];
    const watches = [];
    const handlers = new Map();
    let nextId = 1;
    const display = {
        focus_window: null,
        connect: (name, f) => {
            handlers.set(nextId, { name, f });
            return nextId++;
        },
        disconnect: (id) => handlers.delete(id),
    };
    class Variant {
        constructor(signature, values) {
            this.signature = signature;
            this.values = values;
        }
    }
    const Gio = {
        DBus: { session: { call: (...args) => calls.push(args) } },
        DBusCallFlags: { NONE: 0, NO_AUTO_START: 1 },
        BusNameWatcherFlags: { NONE: 0 },
        bus_watch_name_on_connection: (connection, name, flags, appeared, vanished) => {
            watches.push({ name, appeared, vanished, live: true });
            return watches.length;
        },
        bus_unwatch_name: (id) => {
            watches[id - 1].live = false;
        },
    };
    const context = vm.createContext({ imports: { gi: { Gio, GLib: { Variant } } }, global: { display } });
    const file = path.join(focusDir, 'gnome-shell', 'rivelo-focus@rivelo.org', 'extension.js');
    vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
    const extension = context.init();
    const focus = (window) => {
        display.focus_window = window;
        for (const h of handlers.values()) {
            if (h.name === 'notify::focus-window') {
                h.f(display);
            }
        }
    };
    return { extension, calls, watches, handlers, focus, display };
}

const metaWindow = (cls, title, pid) => ({
    get_wm_class: () => cls,
    get_title: () => title,
    get_pid: () => pid,
});

test('GNOME Shell: every focus change and the program\'s start report the window', () => {
    const { extension, calls, watches, handlers, focus, display } = loadExtension();
    assert.deepStrictEqual(calls, []); // nothing before enable()
    extension.enable();
    focus(metaWindow('org.gnome.TextEditor', 'notes', 321));
    focus(metaWindow(null, null, -1));
    focus(null); // no window: nothing
    // The program starts: it hears of the window focused now.
    display.focus_window = metaWindow('steam_app_570', 'Dota 2', 4242);
    assert.strictEqual(watches.length, 1);
    assert.strictEqual(watches[0].name, busName);
    watches[0].appeared();
    const expected = [
        ['org.gnome.TextEditor', 'notes', '321'],
        ['', '', ''],
        ['steam_app_570', 'Dota 2', '4242'],
    ];
    assert.strictEqual(calls.length, expected.length);
    calls.forEach((c, i) => {
        const [name, objectPath, iface, method, args, replyType, flags] = c;
        assert.deepStrictEqual([name, objectPath, iface, method], [busName, busPath, busName,
            'ReportFocusedWindow']);
        assert.strictEqual(args.signature, '(sss)');
        assert.deepStrictEqual(Array.from(args.values), expected[i]);
        assert.strictEqual(replyType, null);
        assert.strictEqual(flags, 1); // the call never starts the program
    });
    // disable() leaves nothing connected.
    extension.disable();
    assert.strictEqual(handlers.size, 0);
    assert.strictEqual(watches[0].live, false);
});

test('GNOME Shell: the metadata names the extension and the versions it runs on', () => {
    const file = path.join(focusDir, 'gnome-shell', 'rivelo-focus@rivelo.org', 'metadata.json');
    const meta = JSON.parse(fs.readFileSync(file, 'utf8'));
    assert.strictEqual(meta.uuid, 'rivelo-focus@rivelo.org');
    assert.deepStrictEqual(Array.from(meta['shell-version']), ['43', '44']);
});

process.exit(failures === 0 ? 0 : 1);
