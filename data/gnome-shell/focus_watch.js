// Shared by both extension formats; the format files supply Gio, GLib and
// Shell and call enableFocusWatch/disableFocusWatch.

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

function enableFocusWatch() {
    const exported = Gio.DBusExportedObject.wrapJSObject(FOCUS_WATCH_INTERFACE, {
        GetFocus: () => describeWindow(global.display.focus_window),
    });
    exported.export(Gio.DBus.session, FOCUS_WATCH_PATH);
    // Sent at once, inside the handler: two focus changes in one main-loop
    // iteration are two signals, in order.
    const handler = global.display.connect('notify::focus-window', () => {
        exported.emit_signal('FocusChanged',
            new GLib.Variant('(sssssu)', describeWindow(global.display.focus_window)));
    });
    return {exported, handler};
}

function disableFocusWatch(watch) {
    global.display.disconnect(watch.handler);
    watch.exported.unexport();
}
