/* The toplevels of the COSMIC test compositor; see cosmic_test_toplevels.h. */
#define _POSIX_C_SOURCE 200809L
#include "cosmic_test_toplevels.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cosmic-toplevel-info-interop-v1-server-protocol.h"
#include "cosmic-toplevel-management-interop-v1-server-protocol.h"
#include "ext-foreign-toplevel-list-v1-server-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"

/* One client's ext handle of a toplevel, and the cosmic handle it asked for. */
struct ext_handle {
    /* The resource owns this struct: ext_handle_gone, its destructor, unlinks and frees it, so the
       struct outlives the toplevel until the client lets go of the handle or disconnects. */
    struct wl_resource* resource;
    /* Index into toplevels, or -1 once toplevels_close has emptied the slot. The loops that match
       on an index skip such a handle from then on. */
    int toplevel;
    struct wl_list link;
};
struct cosmic_handle {
    struct wl_resource* resource;
    struct wl_resource* ext; /* NULL once the ext handle is gone */
    /* Copied from the ext handle when the client asks, and set to -1 separately by
       toplevels_close, since the ext handle may be gone by then. */
    int toplevel;
    int described; /* its first state has been sent */
    struct wl_list link;
};
/* One client's zcosmic_toplevel_info_v1, and whether "bound" has been told for it. */
struct info_binding {
    struct wl_resource* resource;
    /* Set once and never cleared, so later toplevels opened for the same binding do not report it
       as bound again. */
    int told;
    struct wl_list link;
};
/* One client's zwlr_foreign_toplevel_handle_v1 of a toplevel. */
struct wlr_handle {
    struct wl_resource* resource;
    int toplevel;
    struct wl_list link;
};

/* A toplevel is known everywhere by its slot number, 0 to 63. toplevels_close zeroes the slot and
   toplevels_open may hand the same number out again, which is why handles must forget it on close. */
struct toplevel toplevels[MAX_TOPLEVELS];
static struct wl_display* display;
/* lists and wlr_managers link the wl_resources themselves, as those carry no data of their own;
   the other four link the structs above. All six heads are unusable until toplevels_offer has
   initialised them. */
static struct wl_list lists, infos, ext_handles, cosmic_handles, wlr_managers, wlr_handles;
/* Not NULL while an idle refresh is pending, so that many requests share one run. */
static struct wl_event_source* refresh_source;
/* The three callbacks are given to toplevels_offer and may each be NULL; every call checks first. */
static void (*asked_for)(int toplevel);
static void (*activate_asked)(int toplevel);
static void (*client_bound)(void);
static struct wl_array manager_capabilities;

/* Destructor for the resources linked directly into lists and wlr_managers. It must run before
   libwayland frees the resource, or the list would keep a dangling link. */
static void remove_resource(struct wl_resource* resource) {
    wl_list_remove(wl_resource_get_link(resource));
}

/* Names are not checked for duplicates on opening; with two alike, the lowest slot wins. Closed
   slots are skipped first, so an empty name never matches a zeroed slot. */
int toplevels_find(const char* name) {
    for (int i = 0; i < MAX_TOPLEVELS; ++i)
        if (toplevels[i].open && strcmp(toplevels[i].name, name) == 0)
            return i;
    return -1;
}

/* Sends the whole set of states, not a difference: a state missing from the array is off. Reads
   the slot directly, so handle->toplevel must not be -1; refresh and toplevels_changed see to
   that. */
static void send_state(struct cosmic_handle* handle) {
    const struct toplevel* t = &toplevels[handle->toplevel];
    struct wl_array states;
    wl_array_init(&states);
    /* cosmic-comp's order: maximized, fullscreen, activated, minimized. */
    const uint32_t values[] = {ZCOSMIC_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED,
                               ZCOSMIC_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED,
                               ZCOSMIC_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED};
    /* Pairs with values by position, so both arrays must keep the same order. An activated and
       minimized toplevel gives {0, 1, 1}, and the event carries ACTIVATED, then MINIMIZED. */
    const int set[] = {t->maximized, t->activated, t->minimized};
    for (int i = 0; i < 3; ++i)
        if (set[i])
            *(uint32_t*)wl_array_add(&states, sizeof(uint32_t)) = values[i];
    zcosmic_toplevel_handle_v1_send_state(handle->resource, &states);
    /* The event has been serialised by the time the send returns, so the array can be released
       here. */
    wl_array_release(&states);
    /* The state belongs to the same update as the ext handle's title and app id, and the ext done
       closes it. Without an ext handle there is nothing to send it on. */
    if (handle->ext)
        ext_foreign_toplevel_handle_v1_send_done(handle->ext);
    /* From here on toplevels_changed keeps this handle up to date, and told_everything counts it. */
    handle->described = 1;
}

/* wlroots sends the state, then the handle's done. */
static void send_wlr_state(struct wl_resource* handle, const struct toplevel* t) {
    struct wl_array states;
    wl_array_init(&states);
    /* The order differs from send_state: here minimized comes before activated. The flags in set
       below must follow the same order. */
    const uint32_t values[] = {ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED,
                               ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED,
                               ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED};
    const int set[] = {t->maximized, t->minimized, t->activated};
    for (int i = 0; i < 3; ++i)
        if (set[i])
            *(uint32_t*)wl_array_add(&states, sizeof(uint32_t)) = values[i];
    zwlr_foreign_toplevel_handle_v1_send_state(handle, &states);
    wl_array_release(&states);
    zwlr_foreign_toplevel_handle_v1_send_done(handle);
}

/* A state change of one toplevel, to every client that has its state already. */
void toplevels_changed(int toplevel) {
    struct cosmic_handle* handle;
    wl_list_for_each(handle, &cosmic_handles, link) {
        /* A handle not yet described is left to refresh, which reads the toplevel as it is by
           then, so no change is lost and its first state still comes from there. */
        if (handle->toplevel == toplevel && handle->described)
            send_state(handle);
    }
    struct wlr_handle* wlr;
    /* No such test for wlr handles: announce sends the state as soon as it makes one. Closed ones
       hold -1 and match no toplevel. */
    wl_list_for_each(wlr, &wlr_handles, link) {
        if (wlr->toplevel == toplevel)
            send_wlr_state(wlr->resource, &toplevels[toplevel]);
    }
}

void toplevels_batch_done(void) {
    struct info_binding* info;
    wl_list_for_each(info, &infos, link) {
        /* A client bound at an older version does not know this event and must not be sent it. */
        if (wl_resource_get_version(info->resource) >= ZCOSMIC_TOPLEVEL_INFO_V1_DONE_SINCE_VERSION)
            zcosmic_toplevel_info_v1_send_done(info->resource);
    }
}

/* Whether a client of the ext list and the info has had every open
 * toplevel, its state included: what cosmic-comp sends after a bind is over. */
static int told_everything(struct wl_client* client) {
    /* The ext list is required even when no toplevel is open: a client with only the info bound
       could not learn of any. With the list bound and nothing open, the loop below finds nothing
       missing and the answer is 1 at once. */
    int listed = 0;
    struct wl_resource* list;
    wl_resource_for_each(list, &lists) {
        listed = listed || wl_resource_get_client(list) == client;
    }
    if (!listed)
        return 0;
    for (int i = 0; i < MAX_TOPLEVELS; ++i) {
        if (!toplevels[i].open)
            continue;
        int described = 0;
        struct cosmic_handle* handle;
        /* Any one described cosmic handle of this client will do for the slot. With slots 0 and 1
           open and only 0 described for the client, the search for 1 fails and the answer is 0. */
        wl_list_for_each(handle, &cosmic_handles, link) {
            described = described || (handle->toplevel == i && handle->described &&
                                      wl_resource_get_client(handle->resource) == client);
        }
        if (!described)
            return 0;
    }
    return 1;
}

/* Tells of each client of the info that has just had everything. */
static void tell_bound(void) {
    struct info_binding* info;
    wl_list_for_each(info, &infos, link) {
        if (!info->told && told_everything(wl_resource_get_client(info->resource))) {
            /* Set before the callback, so that a callback leading back here does not report the
               same binding twice. */
            info->told = 1;
            if (client_bound)
                client_bound();
        }
    }
}

/* Idle callback that gives new cosmic handles their first state. If a client asks for three
   handles in one go, it gets three states and then a single info done, the way one batch should
   look. */
static void refresh(void* data) {
    (void)data;
    /* An idle source runs once and libwayland then frees it. Forgetting the pointer first lets the
       next request schedule a new one. */
    refresh_source = NULL;
    int any = 0;
    struct cosmic_handle* handle;
    wl_list_for_each(handle, &cosmic_handles, link) {
        /* A toplevel may have closed between the request and this run; its handle then holds -1,
           which must not be used as an index. */
        if (!handle->described && handle->toplevel >= 0) {
            send_state(handle);
            any = 1;
        }
    }
    /* No done without a state before it, as it would mark the end of an empty batch. */
    if (any)
        toplevels_batch_done();
    tell_bound();
}

/* --- ext_foreign_toplevel_list_v1 ----------------------------------------- */

static void ext_handle_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}
static const struct ext_foreign_toplevel_handle_v1_interface ext_handle_implementation = {ext_handle_destroy};

/* Runs when the client destroys the handle and also when it disconnects. Cosmic handles keep a
   bare pointer to this resource, so they are cleared first; otherwise send_state would send done
   on freed memory. */
static void ext_handle_gone(struct wl_resource* resource) {
    struct ext_handle* handle = wl_resource_get_user_data(resource);
    struct cosmic_handle* cosmic;
    wl_list_for_each(cosmic, &cosmic_handles, link) {
        if (cosmic->ext == resource)
            cosmic->ext = NULL;
    }
    wl_list_remove(&handle->link);
    free(handle);
}

/* Introduces one toplevel to one ext list. The cosmic state is not part of it: that follows only
   when the client passes this handle to get_cosmic_toplevel. */
static void describe(struct wl_resource* list, int toplevel) {
    struct ext_handle* handle = calloc(1, sizeof *handle);
    handle->toplevel = toplevel;
    /* Id 0 makes libwayland pick an id from the server's range, as the server creates this object,
       not the client. */
    handle->resource =
        wl_resource_create(wl_resource_get_client(list), &ext_foreign_toplevel_handle_v1_interface,
                           wl_resource_get_version(list), 0);
    wl_resource_set_implementation(handle->resource, &ext_handle_implementation, handle, ext_handle_gone);
    /* Inserting after prev appends, so handles stay in the order in which they were made. */
    wl_list_insert(ext_handles.prev, &handle->link);
    const struct toplevel* t = &toplevels[toplevel];
    /* Room for the whole name: a cut identifier could match another toplevel's. */
    char identifier[96];
    /* At most 5 + 2 + 1 + 63 characters and the final zero, 72 of the 96 bytes. Slot 3 named
       \"mail\" becomes \"test-3-mail\". */
    snprintf(identifier, sizeof identifier, "test-%d-%s", toplevel, t->name);
    /* This event creates the handle on the client's side, so it has to go before any event on the
       handle itself. */
    ext_foreign_toplevel_list_v1_send_toplevel(list, handle->resource);
    ext_foreign_toplevel_handle_v1_send_identifier(handle->resource, identifier);
    ext_foreign_toplevel_handle_v1_send_title(handle->resource, t->title);
    /* An empty app id stands for a toplevel without one, and the event is left out altogether. */
    if (t->app_id[0])
        ext_foreign_toplevel_handle_v1_send_app_id(handle->resource, t->app_id);
    ext_foreign_toplevel_handle_v1_send_done(handle->resource);
}

static void list_stop(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    ext_foreign_toplevel_list_v1_send_finished(resource);
}
static void list_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}
static const struct ext_foreign_toplevel_list_v1_interface list_implementation = {list_stop, list_destroy};

static void bind_list(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* list =
        wl_resource_create(client, &ext_foreign_toplevel_list_v1_interface, (int)version, id);
    wl_resource_set_implementation(list, &list_implementation, NULL, remove_resource);
    /* Linked before the toplevels are described, so that tell_bound below already finds this list. */
    wl_list_insert(lists.prev, wl_resource_get_link(list));
    for (int i = 0; i < MAX_TOPLEVELS; ++i)
        if (toplevels[i].open)
            describe(list, i);
    /* Covers a client that bound the info first while nothing is open: no cosmic handle will be
       requested, so no refresh would report it. */
    tell_bound();
}

/* --- zcosmic_toplevel_info_v1 --------------------------------------------- */

static void cosmic_handle_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}
static const struct zcosmic_toplevel_handle_v1_interface cosmic_handle_implementation = {
    cosmic_handle_destroy};

static void cosmic_handle_gone(struct wl_resource* resource) {
    struct cosmic_handle* handle = wl_resource_get_user_data(resource);
    wl_list_remove(&handle->link);
    free(handle);
}

static void info_stop(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    zcosmic_toplevel_info_v1_send_finished(resource);
}

/* Makes the cosmic handle and puts its state off to an idle refresh, so that the reply comes after
   the requests read along with this one. The struct is zeroed, hence described starts at 0. */
static void info_get_cosmic_toplevel(struct wl_client* client, struct wl_resource* resource, uint32_t id,
                                     struct wl_resource* ext) {
    struct ext_handle* from = wl_resource_get_user_data(ext);
    struct cosmic_handle* handle = calloc(1, sizeof *handle);
    handle->ext = ext;
    /* May be -1 if the toplevel closed before the request arrived; the handle is still created,
       because the client has already used the id. */
    handle->toplevel = from->toplevel;
    handle->resource = wl_resource_create(client, &zcosmic_toplevel_handle_v1_interface,
                                          wl_resource_get_version(resource), id);
    wl_resource_set_implementation(handle->resource, &cosmic_handle_implementation, handle,
                                   cosmic_handle_gone);
    wl_list_insert(cosmic_handles.prev, &handle->link);
    /* Called before the state goes out, so what the callback changes in the toplevel shows in the
       first state. */
    if (asked_for)
        asked_for(handle->toplevel);
    if (!refresh_source)
        refresh_source = wl_event_loop_add_idle(wl_display_get_event_loop(display), refresh, NULL);
}
static const struct zcosmic_toplevel_info_v1_interface info_implementation = {info_stop,
                                                                              info_get_cosmic_toplevel};

static void info_gone(struct wl_resource* resource) {
    struct info_binding* info = wl_resource_get_user_data(resource);
    wl_list_remove(&info->link);
    free(info);
}

/* Sends no toplevels by itself: clients learn of them through the ext list and ask for each here. */
static void bind_info(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct info_binding* info = calloc(1, sizeof *info);
    info->resource = wl_resource_create(client, &zcosmic_toplevel_info_v1_interface, (int)version, id);
    wl_resource_set_implementation(info->resource, &info_implementation, info, info_gone);
    wl_list_insert(infos.prev, &info->link);
    tell_bound();
}

/* --- zwlr_foreign_toplevel_manager_v1 -------------------------------------- */

static void wlr_handle_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}
/* libwayland calls through the table for each request, so a request that shall have no effect
   still needs a function of the right signature. */
static void wlr_handle_ignored(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    (void)resource;
}
static void wlr_handle_ignored_output(struct wl_client* client, struct wl_resource* resource,
                                      struct wl_resource* output) {
    (void)client;
    (void)resource;
    (void)output;
}
static void wlr_handle_ignored_rectangle(struct wl_client* client, struct wl_resource* resource,
                                         struct wl_resource* surface, int32_t x, int32_t y, int32_t width,
                                         int32_t height) {
    (void)client;
    (void)resource;
    (void)surface;
    (void)x;
    (void)y;
    (void)width;
    (void)height;
}
/* Only passes the wish on. The toplevel's state stays as it is unless the callback changes it, for
   example through toplevels_focus. */
static void wlr_handle_activate(struct wl_client* client, struct wl_resource* resource,
                                struct wl_resource* seat) {
    (void)client;
    (void)seat;
    const struct wlr_handle* handle = wl_resource_get_user_data(resource);
    /* A client may still hold a handle whose closed event it has not read yet; its request is
       dropped. */
    if (handle->toplevel >= 0 && activate_asked)
        activate_asked(handle->toplevel);
}
static const struct zwlr_foreign_toplevel_handle_v1_interface wlr_handle_implementation = {
    .set_maximized = wlr_handle_ignored,
    .unset_maximized = wlr_handle_ignored,
    .set_minimized = wlr_handle_ignored,
    .unset_minimized = wlr_handle_ignored,
    .activate = wlr_handle_activate,
    .close = wlr_handle_ignored,
    .set_rectangle = wlr_handle_ignored_rectangle,
    .destroy = wlr_handle_destroy,
    .set_fullscreen = wlr_handle_ignored_output,
    .unset_fullscreen = wlr_handle_ignored,
};

static void wlr_handle_gone(struct wl_resource* resource) {
    struct wlr_handle* handle = wl_resource_get_user_data(resource);
    wl_list_remove(&handle->link);
    free(handle);
}

/* One toplevel, whole, to one manager, as wlroots tells a new one. */
static void announce(struct wl_resource* manager, int toplevel) {
    struct wlr_handle* handle = calloc(1, sizeof *handle);
    handle->toplevel = toplevel;
    /* As in describe, id 0 asks for a server-side id, and the toplevel event must precede all
       others on the handle. */
    handle->resource =
        wl_resource_create(wl_resource_get_client(manager), &zwlr_foreign_toplevel_handle_v1_interface,
                           wl_resource_get_version(manager), 0);
    wl_resource_set_implementation(handle->resource, &wlr_handle_implementation, handle, wlr_handle_gone);
    wl_list_insert(wlr_handles.prev, &handle->link);
    const struct toplevel* t = &toplevels[toplevel];
    zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle->resource);
    zwlr_foreign_toplevel_handle_v1_send_title(handle->resource, t->title);
    if (t->app_id[0])
        zwlr_foreign_toplevel_handle_v1_send_app_id(handle->resource, t->app_id);
    /* Ends with the handle's done, which completes title, app id and state as one update. */
    send_wlr_state(handle->resource, t);
}

/* The resource is destroyed along with finished, which takes the manager out of wlr_managers, so
   toplevels_open announces nothing more to it. Handles already given out are resources of their
   own and live on. */
static void wlr_stop(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    zwlr_foreign_toplevel_manager_v1_send_finished(resource);
    wl_resource_destroy(resource);
}
static const struct zwlr_foreign_toplevel_manager_v1_interface wlr_implementation = {wlr_stop};

/* The manager describes every open toplevel at once: the client has had everything. */
static void bind_wlr(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* manager =
        wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface, (int)version, id);
    wl_resource_set_implementation(manager, &wlr_implementation, NULL, remove_resource);
    wl_list_insert(wlr_managers.prev, wl_resource_get_link(manager));
    for (int i = 0; i < MAX_TOPLEVELS; ++i)
        if (toplevels[i].open)
            announce(manager, i);
    /* Unlike tell_bound this needs no flag, as it runs once for each bind. */
    if (client_bound)
        client_bound();
}

/* --- zcosmic_toplevel_manager_v1: activate, and a seat to name ---------- */

static void manager_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}
static void manager_close(struct wl_client* client, struct wl_resource* resource,
                          struct wl_resource* toplevel) {
    (void)client;
    (void)resource;
    (void)toplevel;
}
/* The cosmic counterpart of wlr_handle_activate; both end in the same callback, so a script need
   not know which protocol the client used. */
static void manager_activate(struct wl_client* client, struct wl_resource* resource,
                             struct wl_resource* toplevel, struct wl_resource* seat) {
    (void)client;
    (void)resource;
    (void)seat;
    const struct cosmic_handle* handle = wl_resource_get_user_data(toplevel);
    if (handle->toplevel >= 0 && activate_asked)
        activate_asked(handle->toplevel);
}
/* Filled by position, so the order must be that of the requests in the protocol. */
static const struct zcosmic_toplevel_manager_v1_interface manager_implementation = {
    manager_destroy, manager_close, manager_activate};

static void bind_manager(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* manager =
        wl_resource_create(client, &zcosmic_toplevel_manager_v1_interface, (int)version, id);
    /* Neither this resource nor the seat is tracked in a list, so toplevels_drop does not find a
       client by them alone. */
    wl_resource_set_implementation(manager, &manager_implementation, NULL, NULL);
    zcosmic_toplevel_manager_v1_send_capabilities(manager, &manager_capabilities);
}

static void seat_get_device(struct wl_client* client, struct wl_resource* resource, uint32_t id) {
    (void)client;
    (void)resource;
    (void)id; /* a seat without devices: nothing is ever asked for */
}
/* One function serves pointer, keyboard and touch, whose requests share a signature. The last
   entry is release, which does not exist at version 1, the version offered. */
static const struct wl_seat_interface seat_implementation = {seat_get_device, seat_get_device,
                                                             seat_get_device, NULL};

static void bind_seat(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* seat = wl_resource_create(client, &wl_seat_interface, (int)version, id);
    wl_resource_set_implementation(seat, &seat_implementation, NULL, NULL);
    wl_seat_send_capabilities(seat, 0);
}

/* The caller writes the new text into toplevels first; this only sends it. Unlike the first
   description, an app id is sent even when empty, so that a client hears of its removal. */
void toplevels_text_changed(int toplevel, int is_title) {
    const struct toplevel* t = &toplevels[toplevel];
    struct ext_handle* handle;
    wl_list_for_each(handle, &ext_handles, link) {
        if (handle->toplevel != toplevel)
            continue;
        if (is_title)
            ext_foreign_toplevel_handle_v1_send_title(handle->resource, t->title);
        else
            ext_foreign_toplevel_handle_v1_send_app_id(handle->resource, t->app_id);
        ext_foreign_toplevel_handle_v1_send_done(handle->resource);
    }
    struct wlr_handle* wlr;
    wl_list_for_each(wlr, &wlr_handles, link) {
        if (wlr->toplevel != toplevel)
            continue;
        if (is_title)
            zwlr_foreign_toplevel_handle_v1_send_title(wlr->resource, t->title);
        else
            zwlr_foreign_toplevel_handle_v1_send_app_id(wlr->resource, t->app_id);
        zwlr_foreign_toplevel_handle_v1_send_done(wlr->resource);
    }
}

/* The others lose the activated state before this one gains it, so clients never see two at once
   through this call. With 0 active, focusing 2 sends the state of 0, then that of 2. The info's
   done is left to toplevels_batch_done. */
void toplevels_focus(int toplevel) {
    for (int i = 0; i < MAX_TOPLEVELS; ++i)
        if (toplevels[i].open && i != toplevel && toplevels[i].activated) {
            toplevels[i].activated = 0;
            toplevels_changed(i);
        }
    toplevels[toplevel].activated = 1;
    toplevels[toplevel].minimized = 0;
    toplevels_changed(toplevel);
}

/* Detaches all handles from the slot and only then empties it. A handle that kept the number would
   start to follow whichever toplevel is opened there next. */
void toplevels_close(int toplevel) {
    struct ext_handle* handle;
    wl_list_for_each(handle, &ext_handles, link) {
        if (handle->toplevel == toplevel) {
            ext_foreign_toplevel_handle_v1_send_closed(handle->resource);
            handle->toplevel = -1;
        }
    }
    struct cosmic_handle* cosmic;
    /* Cosmic handles get no event of their own here; the closed event of the ext handle tells the
       client. */
    wl_list_for_each(cosmic, &cosmic_handles, link) {
        if (cosmic->toplevel == toplevel)
            cosmic->toplevel = -1;
    }
    struct wlr_handle* wlr;
    wl_list_for_each(wlr, &wlr_handles, link) {
        if (wlr->toplevel == toplevel) {
            zwlr_foreign_toplevel_handle_v1_send_closed(wlr->resource);
            wlr->toplevel = -1;
        }
    }
    memset(&toplevels[toplevel], 0, sizeof toplevels[toplevel]);
}

/* Starts again from the list heads after each client, because destroying one can unlink several
   entries and no iterator would survive that. A client with both a list and an info is found
   through the list and counted once. */
int toplevels_drop(void) {
    int dropped = 0;
    for (;;) {
        /* Destroying a client takes every resource of it out of these lists. */
        struct wl_resource* held = NULL;
        if (!wl_list_empty(&lists)) {
            held = wl_resource_from_link(lists.next);
        } else if (!wl_list_empty(&infos)) {
            struct info_binding* info = wl_container_of(infos.next, info, link);
            held = info->resource;
        } else if (!wl_list_empty(&wlr_managers)) {
            held = wl_resource_from_link(wlr_managers.next);
        }
        if (!held)
            return dropped;
        wl_client_destroy(wl_resource_get_client(held));
        ++dropped;
    }
}

/* Counts handles that still wait for their first state as well. */
int toplevels_asked_for(int toplevel) {
    struct cosmic_handle* handle;
    wl_list_for_each(handle, &cosmic_handles, link) {
        if (handle->toplevel == toplevel)
            return 1;
    }
    return 0;
}

/* Takes the lowest free slot. Texts are cut to fit: 63 bytes for the name, 511 for app id and
   title; toplevels_find compares against the cut name. */
int toplevels_open(const char* name, const char* app_id, const char* title) {
    int slot = 0;
    while (slot < MAX_TOPLEVELS && toplevels[slot].open)
        ++slot;
    if (slot == MAX_TOPLEVELS)
        return -1;
    struct toplevel* t = &toplevels[slot];
    memset(t, 0, sizeof *t);
    t->open = 1;
    snprintf(t->name, sizeof t->name, "%s", name);
    snprintf(t->app_id, sizeof t->app_id, "%s", app_id);
    snprintf(t->title, sizeof t->title, "%s", title);
    struct wl_resource* list;
    /* Existing clients get the same description as at bind. Those using the cosmic info receive
       the state later, after asking for a handle. */
    wl_resource_for_each(list, &lists) {
        describe(list, slot);
    }
    struct wl_resource* manager;
    wl_resource_for_each(manager, &wlr_managers) {
        announce(manager, slot);
    }
    return slot;
}

/* Must run before the other functions, which walk the lists initialised here. Words are looked up
   as substrings, so their order and separators do not matter: \"ext,cosmic\" and \"cosmic ext\"
   offer the same. */
void toplevels_offer(struct wl_display* server, const char* offer, int info_version, const char* capabilities,
                     void (*asked)(int toplevel), void (*activate)(int toplevel), void (*bound)(void)) {
    display = server;
    asked_for = asked;
    activate_asked = activate;
    client_bound = bound;
    wl_list_init(&lists);
    wl_list_init(&infos);
    wl_list_init(&ext_handles);
    wl_list_init(&cosmic_handles);
    wl_list_init(&wlr_managers);
    wl_list_init(&wlr_handles);
    if (strstr(offer, "ext"))
        wl_global_create(display, &ext_foreign_toplevel_list_v1_interface, 1, NULL, bind_list);
    if (strstr(offer, "cosmic"))
        wl_global_create(display, &zcosmic_toplevel_info_v1_interface, info_version, NULL, bind_info);
    if (strstr(offer, "wlr"))
        wl_global_create(display, &zwlr_foreign_toplevel_manager_v1_interface, 3, NULL, bind_wlr);
    wl_array_init(&manager_capabilities);
    /* The order sent is fixed by the code: close comes before activate however the text lists
       them. */
    if (strstr(capabilities, "close"))
        *(uint32_t*)wl_array_add(&manager_capabilities, sizeof(uint32_t)) =
            ZCOSMIC_TOPLEVEL_MANAGER_V1_CAPABILITY_CLOSE;
    if (strstr(capabilities, "activate"))
        *(uint32_t*)wl_array_add(&manager_capabilities, sizeof(uint32_t)) =
            ZCOSMIC_TOPLEVEL_MANAGER_V1_CAPABILITY_ACTIVATE;
    /* cosmic-comp's version of the manager. */
    if (strstr(offer, "manager"))
        wl_global_create(display, &zcosmic_toplevel_manager_v1_interface, 3, NULL, bind_manager);
    if (strstr(offer, "seat"))
        wl_global_create(display, &wl_seat_interface, 1, NULL, bind_seat);
}
