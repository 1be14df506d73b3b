// SPDX-License-Identifier: MIT
// A minimal X11 window manager that carries out minimize requests late: it maps what asks to be
// mapped, configures what asks to be configured, gives the focus to a window it maps, and
// iconifies a window that asks for it only after a delay. So a program that asks to be minimized
// and, shortly after, to be shown normally again sees the minimize win unless it watches for it.
// No frames, no stacking rules, no other standards.
//
//   late_wm DELAY_MS READY_FILE     (the file is written once it manages the screen)

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// WM_STATE values from the ICCCM: NormalState is 1 and IconicState is 3.
constexpr std::uint32_t kNormal = 1, kIconic = 3;

// The atom is created if absent; a missing reply gives XCB_ATOM_NONE, and the reply is released
// with free, as xcb requires.
xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
    std::free(reply);
    return atom;
}

// A window that asked to be iconified, and the time at which it will be.
struct Pending {
    xcb_window_t window;
    Clock::time_point due;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: late_wm DELAY_MS READY_FILE\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, and the iconify then happens on the next pass.
    const auto delay = std::chrono::milliseconds(std::atoi(argv[1]));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "late_wm: no display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = screen->root;
    // Substructure redirect on the root makes map and configure requests of top-level windows come
    // here instead of taking effect; only one client may hold it, so the checked request fails
    // while another manager runs.
    const std::uint32_t rootMask
        = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* error = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &rootMask))) {
        std::fprintf(stderr, "late_wm: another window manager runs\n");
        std::free(error);
        return 1;
    }
    const xcb_atom_t wmState = Atom(c, "WM_STATE");
    const xcb_atom_t wmChangeState = Atom(c, "WM_CHANGE_STATE");
    auto setState = [&](xcb_window_t window, std::uint32_t state) {
        // WM_STATE holds two 32-bit values, the state and an icon window, here none.
        const std::uint32_t value[2] = { state, XCB_NONE };
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, value);
    };
    // Sends the queued requests before the ready file says the screen is managed; the file is only
    // created, and a failure to create it is ignored.
    xcb_flush(c);
    if (std::FILE* ready = std::fopen(argv[2], "w"))
        std::fclose(ready);

    std::vector<Pending> pending;
    for (;;) {
        // Iconify what is due.
        const auto now = Clock::now();
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->due <= now) {
                setState(it->window, kIconic);
                xcb_unmap_window(c, it->window);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        xcb_flush(c);

        // With nothing pending, -1 makes poll wait for the next event; otherwise it waits the
        // milliseconds to the earliest due time, never less than 0.
        int timeout = -1;
        for (const Pending& p : pending) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(p.due - now);
            const int ms = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        }
        pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
        // Events xcb has already read into its queue do not show on the socket, so the queue is
        // asked before poll, and again after poll wakes.
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (poll(&fd, 1, timeout) < 0)
                return 1;
            event = xcb_poll_for_event(c);
        }
        if (xcb_connection_has_error(c))
            return 0; // the display went away
        // No event means the timeout passed; the loop goes back to iconify what is due.
        if (!event)
            continue;

        // The top bit marks an event sent with SendEvent; masking it handles such an event like a
        // real one.
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const auto* e = reinterpret_cast<xcb_map_request_event_t*>(event);
            // A pending iconify is not dropped here, so a window shown again after asking to be
            // minimized is still unmapped when the delay ends.
            setState(e->window, kNormal);
            xcb_map_window(c, e->window);
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, e->window, XCB_CURRENT_TIME);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto* e = reinterpret_cast<xcb_configure_request_event_t*>(event);
            // Seven fields at most; X wants the values in the order of their mask bits, which the
            // add calls follow from X to stack mode.
            std::uint32_t values[7];
            int n = 0;
            std::uint16_t mask = 0;
            auto add = [&](std::uint16_t bit, std::uint32_t value) {
                if (e->value_mask & bit) {
                    mask |= bit;
                    values[n++] = value;
                }
            };
            // x and y are signed; the cast keeps their bits as the 32-bit value the request
            // carries.
            add(XCB_CONFIG_WINDOW_X, static_cast<std::uint32_t>(e->x));
            add(XCB_CONFIG_WINDOW_Y, static_cast<std::uint32_t>(e->y));
            add(XCB_CONFIG_WINDOW_WIDTH, e->width);
            add(XCB_CONFIG_WINDOW_HEIGHT, e->height);
            add(XCB_CONFIG_WINDOW_BORDER_WIDTH, e->border_width);
            add(XCB_CONFIG_WINDOW_SIBLING, e->sibling);
            add(XCB_CONFIG_WINDOW_STACK_MODE, e->stack_mode);
            xcb_configure_window(c, e->window, mask, values);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
            // Only a WM_CHANGE_STATE asking for IconicState is acted on, after the delay; a window
            // asking twice gets two entries.
            if (e->type == wmChangeState && e->data.data32[0] == kIconic)
                pending.push_back({ e->window, Clock::now() + delay });
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            // The window is gone, so its pending iconifies are dropped and nothing is later sent
            // to it.
            std::erase_if(pending, [e](const Pending& p) { return p.window == e->window; });
            break;
        }
        default:
            break;
        }
        // Each event from xcb_poll_for_event is allocated by xcb and freed here.
        std::free(event);
    }
}
