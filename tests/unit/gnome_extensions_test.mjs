// Both builds of the GNOME Shell extension (resources/focus/gnome-shell, as the build configures
// them into bin/focus/gnome-shell/<uuid>), run by node against stand-ins of what the Shell gives
// them: the 45+ build imported as an ES module with gi://Gio, gi://GLib and the Shell's
// extension.js resolved to the stand-ins (gnome_shell_modules.mjs), its default export made with
// the metadata as the Shell makes it; the 43/44 build run as a script with imports.gi and init().
// Each reports the focused window to the program's ReportFocusedWindow with three strings (class,
// title, process ID) and NO_AUTO_START at every focus change, every title change of the focused
// window and the program's start; RaiseRequested from the program's connection raises the
// program's own window only; and disable() leaves no handler, watch or subscription. Then the
// metadata, and `gnome-extensions pack` on each folder where the tool is installed.
// Usage: node gnome_extensions_test.mjs BIN_DIR/focus/gnome-shell BUS_NAME UUID_43 UUID_45
import assert from 'node:assert';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import vm from 'node:vm';
import * as nodeModule from 'node:module';

const [extensionsDir, busName, uuid43, uuid45] = process.argv.slice(2);
const busPath = '/' + busName.replace(/\./g, '/');
if (typeof nodeModule.register !== 'function') {
    console.log(`skip: node ${process.version} cannot register module hooks`);
    process.exit(77);
}
nodeModule.register('./gnome_shell_modules.mjs', import.meta.url);

let failures = 0;
async function test(name, body) {
    try {
        await body();
        console.log(`ok ${name}`);
    } catch (e) {
        failures += 1;
        console.log(`FAIL ${name}\n${e.stack}`);
    }
}

// ---- The stand-ins: GObject signals, the display, windows, Gio and GLib.
let nextHandlerId = 1; // handler IDs are unique across objects, as GObject's are
class Signals {
    constructor() {
        this.handlers = new Map();
    }
    connect(name, callback) {
        const id = nextHandlerId++;
        this.handlers.set(id, { name, callback });
        return id;
    }
    disconnect(id) {
        // GObject complains of an ID it does not hold: a second disconnect is a mistake too.
        assert.ok(this.handlers.delete(id), `disconnect(${id}) of a handler that is not there`);
    }
    emit(name) {
        for (const h of [...this.handlers.values()]) {
            if (h.name === name) {
                h.callback(this);
            }
        }
    }
    connected() {
        return [...this.handlers.values()].map((h) => h.name);
    }
}

class MetaWindow extends Signals {
    constructor(wmClass, title, pid) {
        super();
        Object.assign(this, { wmClass, title, pid });
    }
    get_wm_class() { return this.wmClass; }
    get_title() { return this.title; }
    get_pid() { return this.pid; }
    unminimize() { this.raised = (this.raised ?? 0) + 1; }
    activate(time) { assert.strictEqual(time, 1234); this.activated = true; }
    retitle(title) {
        this.title = title;
        this.emit('notify::title');
    }
}

// One Shell: the display, its windows, the session bus's calls, name watches and signal
// subscriptions (pidOf: the process behind each unique name, as the bus tells it).
function makeShell() {
    const shell = { calls: [], watches: [], subscriptions: [], windows: [], pidOf: {},
        display: new Signals() };
    shell.display.focus_window = null;
    shell.focus = (window) => {
        shell.display.focus_window = window;
        shell.display.emit('notify::focus-window');
    };
    const session = {
        call: (...args) => {
            if (args[3] !== 'GetConnectionUnixProcessID') {
                shell.calls.push(args);
                return;
            }
            const sender = args[4].values[0];
            const answer = {
                call_finish: () => {
                    if (!(sender in shell.pidOf)) {
                        throw new Error('no such name');
                    }
                    return { deepUnpack: () => [shell.pidOf[sender]] };
                },
            };
            args[9](answer, null);
        },
        signal_subscribe: (sender, iface, member, objectPath, arg0, flags, callback) => {
            shell.subscriptions.push({ sender, iface, member, objectPath, callback, live: true });
            return shell.subscriptions.length;
        },
        signal_unsubscribe: (id) => {
            assert.ok(shell.subscriptions[id - 1]?.live, `signal_unsubscribe(${id}) of none`);
            shell.subscriptions[id - 1].live = false;
        },
    };
    // The bus delivers a signal from SENDER to the live subscriptions that match it.
    shell.signal = (sender, member, values) => {
        for (const sub of shell.subscriptions.filter((x) => x.live && x.member === member)) {
            sub.callback(session, sender, busPath, busName, member, { deepUnpack: () => values });
        }
    };
    class Variant {
        constructor(signature, values) {
            this.signature = signature;
            this.values = values;
        }
    }
    shell.Gio = {
        DBus: { session },
        DBusCallFlags: { NONE: 0, NO_AUTO_START: 1 },
        DBusSignalFlags: { NONE: 0 },
        BusNameWatcherFlags: { NONE: 0, ALLOW_REPLACEMENT: 1, REPLACE: 2 },
        bus_watch_name_on_connection: (connection, name, flags, appeared, vanished) => {
            shell.watches.push({ connection, name, flags, appeared, vanished, live: true });
            return shell.watches.length;
        },
        bus_unwatch_name: (id) => {
            assert.ok(shell.watches[id - 1]?.live, `bus_unwatch_name(${id}) of no live watch`);
            shell.watches[id - 1].live = false;
        },
    };
    shell.GLib = { Variant };
    shell.reports = () => shell.calls.map((c) => {
        const [name, objectPath, iface, method, args, replyType, flags, timeout] = c;
        assert.deepStrictEqual([name, objectPath, iface, method],
            [busName, busPath, busName, 'ReportFocusedWindow']);
        assert.strictEqual(args.signature, '(sss)');
        assert.strictEqual(replyType, null);
        assert.strictEqual(flags, shell.Gio.DBusCallFlags.NO_AUTO_START); // never starts it
        assert.strictEqual(timeout, -1);
        const values = Array.from(args.values);
        values.forEach((v) => assert.strictEqual(typeof v, 'string'));
        return values;
    });
    shell.liveWatches = () => shell.watches.filter((w) => w.live);
    shell.liveSubscriptions = () => shell.subscriptions.filter((x) => x.live);
    shell.global = {
        display: shell.display,
        get_window_actors: () => shell.windows.map((w) => ({ meta_window: w })),
        get_current_time: () => 1234,
    };
    return shell;
}

// The Shell's Extension class (45 and later): made with the metadata, enable() and disable().
class Extension {
    constructor(metadata) {
        this.metadata = metadata;
        this.uuid = metadata.uuid;
        this.path = metadata.path;
    }
    enable() {}
    disable() {}
}

// The module's stand-ins forward to the Shell of the test that runs: the module is imported once.
let current = null;
const forward = (part) => new Proxy({}, { get: (_, key) => current[part][key] });
globalThis.riveloShellStubs = { Gio: forward('Gio'), GLib: forward('GLib'), Extension };

const folderOf = (uuid) => path.join(extensionsDir, uuid);
const metadataOf = (uuid) =>
    JSON.parse(fs.readFileSync(path.join(folderOf(uuid), 'metadata.json'), 'utf8'));

// ---- The two builds, each loaded into a Shell as that Shell version loads it.
const builds = [
    {
        uuid: uuid43,
        versions: ['43', '44'],
        // A script with imports.gi and global; init() gives the extension.
        load: (shell) => {
            const file = path.join(folderOf(uuid43), 'extension.js');
            const context = vm.createContext({
                imports: { gi: { Gio: shell.Gio, GLib: shell.GLib } },
                global: shell.global,
            });
            vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
            return context.init();
        },
    },
    {
        uuid: uuid45,
        versions: ['45', '46', '47', '48', '49', '50'],
        // An ES module whose default export the Shell makes with the metadata.
        load: async (shell) => {
            const file = path.join(folderOf(uuid45), 'extension.js');
            const module = await import(pathToFileURL(file).href);
            assert.strictEqual(typeof module.default, 'function');
            assert.ok(module.default.prototype instanceof Extension,
                'the default export extends Extension');
            globalThis.global = shell.global;
            return new module.default({ ...metadataOf(uuid45), path: folderOf(uuid45) });
        },
    },
];

async function loaded(build) {
    const shell = makeShell();
    current = shell;
    const extension = await build.load(shell);
    return { shell, extension };
}

const window = (wmClass, title, pid) => new MetaWindow(wmClass, title, pid);

for (const build of builds) {
    const name = `GNOME Shell ${build.versions[0]}–${build.versions.at(-1)} (${build.uuid})`;

    await test(`${name}: enable() follows the focus and the program's name`, async () => {
        const { shell, extension } = await loaded(build);
        assert.deepStrictEqual(shell.display.connected(), []); // nothing before enable()
        assert.strictEqual(shell.watches.length, 0);
        extension.enable();
        assert.deepStrictEqual(shell.display.connected(), ['notify::focus-window']);
        assert.strictEqual(shell.watches.length, 1);
        const [watch] = shell.watches;
        assert.strictEqual(watch.connection, shell.Gio.DBus.session);
        assert.strictEqual(watch.name, busName);
        assert.strictEqual(watch.flags, shell.Gio.BusNameWatcherFlags.NONE);
        assert.deepStrictEqual(shell.calls, []); // reports wait for a focus or the program
    });

    await test(`${name}: focus changes and the program's start report the window`, async () => {
        const { shell, extension } = await loaded(build);
        extension.enable();
        shell.focus(window('org.gnome.TextEditor', 'notes', 321));
        shell.focus(window(null, null, -1)); // no class, title or process known
        shell.focus(null); // no window: nothing
        // The program starts: it hears of the window focused now.
        shell.display.focus_window = window('steam_app_570', 'Dota 2', 4242);
        shell.watches[0].appeared(shell.Gio.DBus.session, busName, ':1.42');
        assert.deepStrictEqual(shell.reports(), [
            ['org.gnome.TextEditor', 'notes', '321'],
            ['', '', ''],
            ['steam_app_570', 'Dota 2', '4242'],
        ]);
    });

    await test(`${name}: the focused window's title changes report it again`, async () => {
        const { shell, extension } = await loaded(build);
        const first = window('org.gnome.Console', 'ann@host: ~', 10);
        shell.display.focus_window = first; // focused before enable(): followed from enable()
        extension.enable();
        first.retitle('ann@host: ~/game');
        const second = window('steam_app_730', 'Counter-Strike 2', 20);
        shell.focus(second);
        first.retitle('ann@host: ~'); // no longer focused: nothing
        second.retitle('Counter-Strike 2 - Match');
        assert.deepStrictEqual(shell.reports(), [
            ['org.gnome.Console', 'ann@host: ~/game', '10'],
            ['steam_app_730', 'Counter-Strike 2', '20'],
            ['steam_app_730', 'Counter-Strike 2 - Match', '20'],
        ]);
        assert.deepStrictEqual(first.connected(), []);
        assert.deepStrictEqual(second.connected(), ['notify::title']);
        shell.focus(null);
        assert.deepStrictEqual(second.connected(), []);
    });

    await test(`${name}: disable() leaves nothing connected, and enable() again works`,
        async () => {
            const { shell, extension } = await loaded(build);
            const focused = window('org.gnome.Nautilus', 'Home', 30);
            extension.enable();
            shell.focus(focused);
            extension.disable();
            assert.deepStrictEqual(shell.display.connected(), []);
            assert.deepStrictEqual(focused.connected(), []);
            assert.deepStrictEqual(shell.liveWatches(), []);
            const before = shell.calls.length;
            shell.focus(window('xterm', '~', 40));
            focused.retitle('Downloads');
            assert.strictEqual(shell.calls.length, before); // nothing after disable()
            // The Shell disables and enables its extensions again, e.g. around the lock screen.
            extension.enable();
            shell.focus(focused);
            assert.deepStrictEqual(shell.reports().slice(before), [['org.gnome.Nautilus',
                'Downloads', '30']]);
            assert.deepStrictEqual(shell.display.connected(), ['notify::focus-window']);
            assert.strictEqual(shell.liveWatches().length, 1);
            extension.disable();
            assert.deepStrictEqual(shell.display.connected(), []);
            assert.deepStrictEqual(focused.connected(), []);
            assert.deepStrictEqual(shell.liveWatches(), []);
        });

    await test(`${name}: RaiseRequested raises the program's own window, from the program only`,
        async () => {
            const { shell, extension } = await loaded(build);
            const title = 'Brenic宏编程游戏鼠';
            const own = window('org.rivelo.Rivelo', title, 500);
            const sameTitle = window('org.example.Fake', title, 666); // another process
            const otherOwn = window('org.rivelo.Rivelo', 'Rivelo virtual mouse', 500);
            shell.windows.push(own, sameTitle, otherOwn);
            shell.pidOf = { ':1.42': 500, ':1.66': 666 };
            extension.enable();
            const [sub] = shell.subscriptions;
            assert.deepStrictEqual([sub.sender, sub.iface, sub.member, sub.objectPath],
                [busName, busName, 'RaiseRequested', busPath]);
            shell.signal(':1.42', 'RaiseRequested', [title]);
            assert.strictEqual(own.raised, 1);
            assert.ok(own.activated);
            assert.strictEqual(sameTitle.raised, undefined);
            assert.strictEqual(otherOwn.raised, undefined);
            shell.signal(':1.99', 'RaiseRequested', [title]); // gone meanwhile: nothing
            assert.strictEqual(own.raised, 1);
            assert.deepStrictEqual(shell.reports(), []); // a raise reports nothing
            extension.disable();
            assert.deepStrictEqual(shell.liveSubscriptions(), []);
            shell.signal(':1.42', 'RaiseRequested', [title]);
            assert.strictEqual(own.raised, 1);
        });

    await test(`${name}: the metadata names it and the Shell versions it runs on`, () => {
        const meta = metadataOf(build.uuid);
        assert.strictEqual(meta.uuid, build.uuid);
        assert.strictEqual(path.basename(folderOf(build.uuid)), meta.uuid);
        for (const key of ['name', 'description']) {
            assert.ok(typeof meta[key] === 'string' && meta[key].length > 0, key);
        }
        assert.ok(Array.isArray(meta['shell-version']));
        meta['shell-version'].forEach((v) => assert.strictEqual(typeof v, 'string'));
        assert.deepStrictEqual(meta['shell-version'], build.versions);
    });
}

await test('the builds are two extensions, and the 45+ one covers GNOME Shell 45 to 50', () => {
    assert.notStrictEqual(uuid43, uuid45);
    const covered = metadataOf(uuid45)['shell-version'].map(Number);
    for (let v = 45; v <= 50; v += 1) {
        assert.ok(covered.includes(v), `GNOME Shell ${v}`);
    }
    assert.ok(metadataOf(uuid43)['shell-version'].every((v) => Number(v) < 45));
});

// ---- gnome-extensions pack: the Shell's own tool takes each folder as an extension.
const tool = spawnSync('gnome-extensions', ['version'], { encoding: 'utf8' });
if (tool.error) {
    console.log('skip gnome-extensions pack: gnome-extensions is not installed');
} else {
    for (const build of builds) {
        await test(`gnome-extensions pack ${build.uuid}`, () => {
            const out = fs.mkdtempSync(path.join(os.tmpdir(), 'rivelo-pack-'));
            try {
                const pack = spawnSync('gnome-extensions',
                    ['pack', folderOf(build.uuid), `--out-dir=${out}`], { encoding: 'utf8' });
                assert.strictEqual(pack.status, 0, pack.stderr);
                const bundle = path.join(out, `${build.uuid}.shell-extension.zip`);
                assert.ok(fs.statSync(bundle).size > 0, bundle);
            } finally {
                fs.rmSync(out, { recursive: true, force: true });
            }
        });
    }
}

process.exit(failures === 0 ? 0 : 1);
