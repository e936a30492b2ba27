// Module hooks for gnome_extensions_test.mjs: node resolves the modules GNOME Shell 45 and later
// give an extension (gi://Gio, gi://GLib, the Shell's extension.js resource) to the test's
// stand-ins, which the test puts in globalThis.riveloShellStubs before it imports the extension.
// Any other gi:// or resource:// module is refused, so an extension that needs more than the
// stand-ins give fails to load. The extension's own extension.js is loaded as an ES module, as
// the Shell loads it.
const stubs = new Map([
    ['gi://Gio', 'export default globalThis.riveloShellStubs.Gio;'],
    ['gi://GLib', 'export default globalThis.riveloShellStubs.GLib;'],
    ['resource:///org/gnome/shell/extensions/extension.js',
        'export const Extension = globalThis.riveloShellStubs.Extension;'],
]);

export async function resolve(specifier, context, nextResolve) {
    if (stubs.has(specifier)) {
        return { url: specifier, format: 'module', shortCircuit: true };
    }
    if (/^(gi|resource):/.test(specifier)) {
        throw new Error(`the stand-in Shell has no module ${specifier}`);
    }
    const resolved = await nextResolve(specifier, context);
    return resolved.url.endsWith('/extension.js') ? { ...resolved, format: 'module' } : resolved;
}

export async function load(url, context, nextLoad) {
    if (stubs.has(url)) {
        return { format: 'module', source: stubs.get(url), shortCircuit: true };
    }
    return nextLoad(url, context);
}
