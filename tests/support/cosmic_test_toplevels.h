#ifndef COSMIC_TEST_TOPLEVELS_H
#define COSMIC_TEST_TOPLEVELS_H

/* The toplevels of the COSMIC test compositor and what its clients see of
 * them: ext_foreign_toplevel_list_v1, zcosmic_toplevel_info_v1 and, on
 * request, zcosmic_toplevel_manager_v1 with a wl_seat, their events sent in
 * the order cosmic-comp sends them; or zwlr_foreign_toplevel_manager_v1,
 * its events in the order wlroots sends them. The script in
 * cosmic_test_compositor.c changes the toplevels through these functions. */

#include <wayland-server.h>

#define MAX_TOPLEVELS 64
#define MAX_TEXT 512

struct toplevel {
    int open;
    char name[64];
    char app_id[MAX_TEXT];
    char title[MAX_TEXT];
    int activated, minimized, maximized;
};

extern struct toplevel toplevels[MAX_TOPLEVELS];

/* Offers the globals named in offer (ext, cosmic, wlr, manager, seat); the
 * manager lists the capabilities named in capabilities (close, activate).
 * asked runs each time a client asks for a toplevel's cosmic handle,
 * activate each time a client asks the manager (or a wlr handle) to
 * activate an open one, bound each time a client has had every open
 * toplevel with its state, as after its bind. */
void toplevels_offer(struct wl_display* display, const char* offer, int info_version,
                     const char* capabilities, void (*asked)(int toplevel), void (*activate)(int toplevel),
                     void (*bound)(void));
/* The open toplevel of this name, or -1. */
int toplevels_find(const char* name);
/* Whether a client holds a cosmic handle of the toplevel. */
int toplevels_asked_for(int toplevel);
/* A new toplevel, not activated, told to every client; -1 when there is no room. */
int toplevels_open(const char* name, const char* app_id, const char* title);
/* Sends a toplevel's title (or app id) as it now is, and the ext handle's done. */
void toplevels_text_changed(int toplevel, int is_title);
/* Sends a toplevel's state as it now is to every client that has had it. */
void toplevels_changed(int toplevel);
/* The toplevel becomes the only activated one, and not minimised. */
void toplevels_focus(int toplevel);
void toplevels_close(int toplevel);
/* zcosmic_toplevel_info_v1.done: the end of a batch. */
void toplevels_batch_done(void);
/* Ends the connection of every client of the toplevel globals, the way a
 * compositor drops one that falls behind; how many it ended. */
int toplevels_drop(void);

#endif
