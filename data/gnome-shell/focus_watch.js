// Shared by both extension formats; the format files supply Gio, GLib, Main
// and Shell and call enableFocusWatch/disableFocusWatch.

const FOCUS_WATCH_PATH = '/com/kestrelbay/Kestrelbay/FocusWatch';
const FOCUS_WATCH_INTERFACE = `
<node>
  <interface name="com.kestrelbay.Kestrelbay.FocusWatch">
    <method name="GetFocus">
      <arg type="s" name="appId" direction="out"/>
      <arg type="s" name="appName" direction="out"/>
      <arg type="s" name="wmClass" direction="out"/>
      <arg type="s" name="sandboxedAppId" direction="out"/>
      <arg type="s" name="title" direction="out"/>
      <arg type="u" name="pid" direction="out"/>
    </method>
    <method name="ActivateOwnWindow">
      <arg type="s" name="title" direction="in"/>
      <arg type="b" name="active" direction="out"/>
    </method>
    <signal name="FocusChanged">
      <arg type="s" name="appId"/>
      <arg type="s" name="appName"/>
      <arg type="s" name="wmClass"/>
      <arg type="s" name="sandboxedAppId"/>
      <arg type="s" name="title"/>
      <arg type="u" name="pid"/>
    </signal>
  </interface>
</node>`;

// Empty texts and pid 0 stand for "not known"; all of them together for "no
// window has the focus".
function describeWindow(window) {
    if (!window)
        return ['', '', '', '', '', 0];
    const app = Shell.WindowTracker.get_default().get_window_app(window);
    return [
        (app && app.get_id()) || '',
        (app && app.get_name()) || '',
        window.get_wm_class() || '',
        window.get_sandboxed_app_id() || '',
        window.get_title() || '',
        Math.max(window.get_pid(), 0),
    ];
}

// Brings a window of the calling process, by its title, to the front, where
// the Shell lets no client raise itself, and answers whether it has the focus
// now. Only the caller's own windows: its pid comes from the bus, not from
// what it says. A window just shown is waited for a few seconds. Each wait
// adds its undoing to `waits`.
function activateCallersWindow([title], invocation, waits) {
    const bus = invocation.get_connection();
    bus.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'GetConnectionUnixProcessID',
        new GLib.Variant('(s)', [invocation.get_sender()]), new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE,
        -1, null, (connection, result) => {
            let pid;
            try {
                [pid] = connection.call_finish(result).deepUnpack();
            } catch (e) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied', e.message);
                return;
            }
            const ours = window => window.get_pid() === pid && window.get_title() === title;
            const activate = window => {
                Main.activateWindow(window);
                invocation.return_value(new GLib.Variant('(b)', [global.display.focus_window === window]));
            };
            const found = global.get_window_actors().map(actor => actor.get_meta_window()).find(ours);
            if (found) {
                activate(found);
                return;
            }
            let timeout = 0;
            const undo = () => {
                global.display.disconnect(created);
                GLib.source_remove(timeout);
                waits.delete(undo);
            };
            const created = global.display.connect('window-created', (display, window) => {
                if (!ours(window))
                    return;
                undo();
                activate(window);
            });
            timeout = GLib.timeout_add_seconds(GLib.PRIORITY_DEFAULT, 5, () => {
                timeout = 0;
                global.display.disconnect(created);
                waits.delete(undo);
                invocation.return_dbus_error('com.kestrelbay.Kestrelbay.Error.NoSuchWindow',
                    'the caller has no window of that title');
                return GLib.SOURCE_REMOVE;
            });
            waits.add(undo);
        });
}

function enableFocusWatch() {
    const waits = new Set();
    const exported = Gio.DBusExportedObject.wrapJSObject(FOCUS_WATCH_INTERFACE, {
        GetFocus: () => describeWindow(global.display.focus_window),
        ActivateOwnWindowAsync: (parameters, invocation) => activateCallersWindow(parameters, invocation, waits),
    });
    exported.export(Gio.DBus.session, FOCUS_WATCH_PATH);
    // Sent at once, inside the handler: two focus changes in one main-loop
    // iteration are two signals, in order.
    const handler = global.display.connect('notify::focus-window', () => {
        exported.emit_signal('FocusChanged',
            new GLib.Variant('(sssssu)', describeWindow(global.display.focus_window)));
    });
    return {exported, handler, waits};
}

function disableFocusWatch(watch) {
    for (const undo of [...watch.waits])
        undo();
    global.display.disconnect(watch.handler);
    watch.exported.unexport();
}
