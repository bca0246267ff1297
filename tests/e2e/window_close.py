"""Asks a top-level X window to close the way a window manager does
(WM_DELETE_WINDOW), so the program sees a user's close request."""
from Xlib import X, display, protocol


def request_close(window_id):
    d = display.Display()
    try:
        window = d.create_resource_object('window', int(window_id))
        wm_protocols = d.intern_atom('WM_PROTOCOLS')
        wm_delete = d.intern_atom('WM_DELETE_WINDOW')
        event = protocol.event.ClientMessage(window=window, client_type=wm_protocols,
                                             data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        d.flush()
    finally:
        d.close()
