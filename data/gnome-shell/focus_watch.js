// Shared by both extension formats; the format files supply Gio, GLib, Main
// and Shell and call enableFocusWatch/disableFocusWatch.
//
// Which window has the focus is private: window titles carry mail subjects
// and document names. So nothing is broadcast. A process subscribes, gets
// each change as a signal addressed to it alone, and is forgotten when it
// unsubscribes or leaves the bus; with no subscriber the focus is not even
// followed. Titles and pids go only to a subscriber that asks for them.
// Sandboxed programs (Flatpak, Snap) may not subscribe: a sandbox given the
// session bus must not learn through us what its sandbox hides.

const FOCUS_WATCH_PATH = '/com/kestrelbay/Kestrelbay/FocusWatch';
const FOCUS_WATCH_INTERFACE_NAME = 'com.kestrelbay.Kestrelbay.FocusWatch';
const FOCUS_WATCH_INTERFACE = `
<node>
  <interface name="${FOCUS_WATCH_INTERFACE_NAME}">
    <method name="Subscribe">
      <arg type="b" name="windowDetails" direction="in"/>
      <arg type="s" name="appId" direction="out"/>
      <arg type="s" name="appName" direction="out"/>
      <arg type="s" name="wmClass" direction="out"/>
      <arg type="s" name="sandboxedAppId" direction="out"/>
      <arg type="s" name="title" direction="out"/>
      <arg type="u" name="pid" direction="out"/>
    </method>
    <method name="Unsubscribe"/>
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
// More would be a process subscribing in a loop; Kestrelbay needs two (the
// tray and a watch).
const MAX_SUBSCRIBERS = 16;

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

// What a subscriber is told of a report: without window details, no title,
// and the pid only where nothing else names the window's application.
function reportFor(report, windowDetails) {
    if (windowDetails)
        return report;
    const [appId, appName, wmClass, sandboxedAppId, , pid] = report;
    const named = (appId && !appId.startsWith('window:')) || wmClass || sandboxedAppId;
    return [appId, appName, wmClass, sandboxedAppId, '', named ? 0 : pid];
}

// The caller's pid, from the bus rather than from what it says.
function withCallersPid(invocation, then) {
    invocation.get_connection().call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
        'GetConnectionUnixProcessID', new GLib.Variant('(s)', [invocation.get_sender()]),
        new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, -1, null, (connection, result) => {
            let pid;
            try {
                [pid] = connection.call_finish(result).deepUnpack();
            } catch (e) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied', e.message);
                return;
            }
            then(pid);
        });
}

// How xdg-desktop-portal tells a sandboxed process: Flatpak puts
// .flatpak-info at the root it gives the app, Snap runs it in a snap.* cgroup.
function isSandboxed(pid) {
    if (GLib.file_test(`/proc/${pid}/root/.flatpak-info`, GLib.FileTest.EXISTS))
        return true;
    try {
        const [, cgroup] = GLib.file_get_contents(`/proc/${pid}/cgroup`);
        return /\/snap\.[^/\n]+\.[^/\n]+/.test(new TextDecoder().decode(cgroup));
    } catch (e) {
        return true; // gone, or hidden from us: nobody to tell anything
    }
}

// Brings a window of the calling process, by its title, to the front, where
// the Shell lets no client raise itself, and answers whether it has the focus
// now. Only the caller's own windows: its pid comes from the bus, not from
// what it says. A window just shown is waited for a few seconds. Each wait
// adds its undoing to `waits`.
function activateCallersWindow([title], invocation, waits) {
    withCallersPid(invocation, pid => {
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

class FocusWatch {
    constructor() {
        this._subscribers = new Map(); // unique bus name -> {windowDetails, watch}
        this._handler = 0; // the focus followed while anyone subscribes
        this._waits = new Set();
        this._exported = Gio.DBusExportedObject.wrapJSObject(FOCUS_WATCH_INTERFACE, this);
        this._exported.export(Gio.DBus.session, FOCUS_WATCH_PATH);
    }

    destroy() {
        for (const undo of [...this._waits])
            undo();
        for (const name of [...this._subscribers.keys()])
            this._forget(name);
        this._exported.unexport();
        this._exported = null;
    }

    SubscribeAsync([windowDetails], invocation) {
        const sender = invocation.get_sender();
        withCallersPid(invocation, pid => {
            if (!this._exported) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed', 'The extension was turned off.');
                return;
            }
            if (isSandboxed(pid)) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                    'A sandboxed program may not follow the focus.');
                return;
            }
            if (!this._subscribers.has(sender) && this._subscribers.size >= MAX_SUBSCRIBERS) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.LimitsExceeded', 'Too many subscribers.');
                return;
            }
            const known = this._subscribers.get(sender);
            if (known) {
                known.windowDetails = windowDetails;
            } else {
                const watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, sender,
                    Gio.BusNameWatcherFlags.NONE, null, () => this._forget(sender));
                this._subscribers.set(sender, {windowDetails, watch});
            }
            if (!this._handler) {
                // Sent at once, inside the handler: two focus changes in one
                // main-loop iteration are two signals, in order.
                this._handler = global.display.connect('notify::focus-window', () => this._tell());
            }
            invocation.return_value(new GLib.Variant('(sssssu)',
                reportFor(describeWindow(global.display.focus_window), windowDetails)));
        });
    }

    UnsubscribeAsync(parameters, invocation) {
        this._forget(invocation.get_sender());
        invocation.return_value(null);
    }

    ActivateOwnWindowAsync(parameters, invocation) {
        activateCallersWindow(parameters, invocation, this._waits);
    }

    _forget(name) {
        const subscriber = this._subscribers.get(name);
        if (!subscriber)
            return;
        Gio.bus_unwatch_name(subscriber.watch);
        this._subscribers.delete(name);
        if (this._subscribers.size === 0 && this._handler) {
            global.display.disconnect(this._handler);
            this._handler = 0;
        }
    }

    _tell() {
        const report = describeWindow(global.display.focus_window);
        for (const [name, {windowDetails}] of this._subscribers) {
            try {
                Gio.DBus.session.emit_signal(name, FOCUS_WATCH_PATH, FOCUS_WATCH_INTERFACE_NAME, 'FocusChanged',
                    new GLib.Variant('(sssssu)', reportFor(report, windowDetails)));
            } catch (e) {
                log(`Kestrelbay: cannot tell ${name} of the focus: ${e.message}`);
            }
        }
    }
}

function enableFocusWatch() {
    return new FocusWatch();
}

function disableFocusWatch(watch) {
    watch.destroy();
}
