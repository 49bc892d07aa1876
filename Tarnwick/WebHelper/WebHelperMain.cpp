/*
 * The web helper: shows the web controls' pages with WebKitGTK, each in an
 * undecorated window that the game keeps over its control. It reads its
 * commands from the socket named by "--socket FD" and answers there (see
 * platform/WebViewProtocol.h); it ends when the game closes the socket or
 * goes away. Addresses that may not open inside the game are never loaded:
 * the game is told and opens them in the system browser. Screen positions
 * need X11, so the helper always talks to the X server, also under a
 * Wayland session.
 */
#include "platform/WebViewProtocol.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using platform::WebCommand;
using platform::WebEvent;
using platform::WebPacket;

// The blank page that carries a form to post; its own completion is not the
// page's.
constexpr const char* kPostCarrierUri = "about:blank";

struct HelperWindow {
    std::uint32_t id = 0;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    // Set while the carrier page of a POST is loading.
    bool postPending = false;
    // Set from the player's click into the page until the page loses the
    // keyboard focus.
    bool clicked = false;
    guint focusCheck = 0;
};

int g_socket = -1;
std::string g_webHost;
unsigned long g_owner = 0;
std::map<std::uint32_t, std::unique_ptr<HelperWindow>> g_windows;

void Send(const WebPacket& packet)
{
    const std::vector<std::uint8_t> bytes = platform::EncodeWebPacket(packet);
    while (send(g_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

void SendText(WebEvent event, std::uint32_t window, const char* text)
{
    WebPacket packet;
    packet.code = std::uint8_t(event);
    packet.window = window;
    packet.text = text ? text : "";
    Send(packet);
}

// application/x-www-form-urlencoded, decoded into raw bytes.
std::string DecodeFormPart(const std::string& part)
{
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < part.size() && std::isxdigit(static_cast<unsigned char>(part[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(part[i + 2]))) {
            out += char(std::strtol(part.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string EscapeHtml(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// WebKitGTK has no call that posts a body, so a blank page holding the
// fields as a form submits itself. The page is GBK, like the game's texts,
// so the fields go out as the bytes they came in.
void PostForm(HelperWindow& w, const std::string& url, const std::string& form)
{
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"gbk\"></head><body>"
                       "<form id=\"f\" method=\"post\" enctype=\"application/x-www-form-urlencoded\" action=\"" +
                       EscapeHtml(url) + "\">";
    std::size_t start = 0;
    while (start <= form.size()) {
        std::size_t end = form.find('&', start);
        if (end == std::string::npos)
            end = form.size();
        const std::string pair = form.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            const std::string name = DecodeFormPart(pair.substr(0, eq));
            const std::string value = eq == std::string::npos ? std::string() : DecodeFormPart(pair.substr(eq + 1));
            page += "<input type=\"hidden\" name=\"" + EscapeHtml(name) + "\" value=\"" + EscapeHtml(value) + "\">";
        }
        start = end + 1;
    }
    page += "</form><script>document.getElementById('f').submit();</script></body></html>";
    GBytes* bytes = g_bytes_new(page.data(), page.size());
    w.postPending = true;
    webkit_web_view_load_bytes(w.view, bytes, "text/html", "GBK", kPostCarrierUri);
    g_bytes_unref(bytes);
}

void Navigate(HelperWindow& w, const std::string& url, const std::string& form)
{
    if (!platform::IsInsideWebAddress(url, g_webHost)) {
        SendText(WebEvent::kOpenOutside, w.id, url.c_str());
        return;
    }
    if (form.empty()) {
        w.postPending = false;
        webkit_web_view_load_uri(w.view, url.c_str());
    } else {
        PostForm(w, url, form);
    }
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* w = static_cast<HelperWindow*>(data);
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    const char* uri = webkit_web_view_get_uri(view);
    if (w->postPending && uri && std::strcmp(uri, kPostCarrierUri) == 0)
        return;
    w->postPending = false;
    SendText(WebEvent::kTopDocumentComplete, w->id, uri);
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* w = static_cast<HelperWindow*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri ? uri : "";
    if (address == kPostCarrierUri && w->postPending)
        return FALSE;
    // A page never opens a second window inside the game.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !platform::IsInsideWebAddress(address, g_webHost)) {
        webkit_policy_decision_ignore(decision);
        // Only what the player clicked goes to the browser, not what scripts
        // and frames load by themselves.
        if (webkit_navigation_action_is_user_gesture(action))
            SendText(WebEvent::kOpenOutside, w->id, address.c_str());
        return TRUE;
    }
    return FALSE;
}

void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    auto* w = static_cast<HelperWindow*>(data);
    std::fprintf(stderr, "web helper: the page process of window %u ended (%d)\n", w->id, int(reason));
}

void OnRealize(GtkWidget* widget, gpointer)
{
    if (g_owner == 0)
        return;
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, g_owner);
    if (owner) {
        gdk_window_set_transient_for(gtk_widget_get_window(widget), owner);
        g_object_unref(owner);
    }
}

// The keys belong to the game. The page keeps the keyboard focus only when
// the player clicked into it; focus it got any other way, as from a window
// manager that focuses windows as they appear or move, goes back to the game
// window. The check waits a moment because a window manager may hand over
// the focus before it passes on the click that earned it.
constexpr guint kFocusCheckMs = 60;

gboolean GiveFocusBack(gpointer data)
{
    auto* w = static_cast<HelperWindow*>(data);
    w->focusCheck = 0;
    if (w->clicked || g_owner == 0 || !gtk_window_has_toplevel_focus(GTK_WINDOW(w->window)))
        return G_SOURCE_REMOVE;
    GdkDisplay* display = gtk_widget_get_display(w->window);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), Window(g_owner), RevertToParent, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(display);
    return G_SOURCE_REMOVE;
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data)
{
    auto* w = static_cast<HelperWindow*>(data);
    if (!w->clicked && w->focusCheck == 0)
        w->focusCheck = g_timeout_add(kFocusCheckMs, GiveFocusBack, w);
    return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data)
{
    static_cast<HelperWindow*>(data)->clicked = false;
    return FALSE;
}

// A click into the page gives it the keys, also where no window manager
// moves the focus on a click.
gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* w = static_cast<HelperWindow*>(data);
    w->clicked = true;
    if (!gtk_window_has_toplevel_focus(GTK_WINDOW(w->window)))
        gtk_window_present_with_time(GTK_WINDOW(w->window), event->time);
    return FALSE;
}

void Destroy(HelperWindow& w)
{
    if (w.focusCheck)
        g_source_remove(w.focusCheck);
    w.focusCheck = 0;
    gtk_widget_destroy(w.window);
}

void Create(const WebPacket& p)
{
    if (g_windows.count(p.window))
        return;
    auto w = std::make_unique<HelperWindow>();
    w->id = p.window;
    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(w->window);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_gravity(window, GDK_GRAVITY_STATIC);
    gtk_widget_set_size_request(w->window, std::max(1, p.width), std::max(1, p.height));
    gtk_window_move(window, p.x, p.y);
    g_signal_connect(w->window, "realize", G_CALLBACK(OnRealize), nullptr);
    g_signal_connect(w->window, "focus-in-event", G_CALLBACK(OnFocusIn), w.get());
    g_signal_connect(w->window, "focus-out-event", G_CALLBACK(OnFocusOut), w.get());

    w->view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    g_signal_connect(w->view, "load-changed", G_CALLBACK(OnLoadChanged), w.get());
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(OnDecidePolicy), w.get());
    g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), w.get());
    g_signal_connect(w->view, "button-press-event", G_CALLBACK(OnButtonPress), w.get());
    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
    gtk_widget_show_all(w->window);
    g_windows[p.window] = std::move(w);
}

void Handle(const WebPacket& p)
{
    if (WebCommand(p.code) == WebCommand::kCreate) {
        Create(p);
        return;
    }
    const auto found = g_windows.find(p.window);
    if (found == g_windows.end())
        return;
    HelperWindow& w = *found->second;
    switch (WebCommand(p.code)) {
    case WebCommand::kNavigate:
        Navigate(w, p.text, p.form);
        break;
    case WebCommand::kMove:
        gtk_widget_set_size_request(w.window, std::max(1, p.width), std::max(1, p.height));
        gtk_window_resize(GTK_WINDOW(w.window), std::max(1, p.width), std::max(1, p.height));
        gtk_window_move(GTK_WINDOW(w.window), p.x, p.y);
        break;
    case WebCommand::kShow:
        gtk_widget_show(w.window);
        break;
    case WebCommand::kHide:
        gtk_widget_hide(w.window);
        break;
    case WebCommand::kClose:
        Destroy(w);
        g_windows.erase(found);
        break;
    default:
        break;
    }
}

gboolean OnSocket(gint fd, GIOCondition condition, gpointer)
{
    if (condition & G_IO_IN) {
        std::vector<std::uint8_t> buffer(platform::kWebPacketLimit + 1);
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
            const std::optional<WebPacket> packet = platform::DecodeWebPacket(buffer.data(), std::size_t(n));
            if (!packet) {
                std::fprintf(stderr, "web helper: a command did not decode\n");
                gtk_main_quit();
                return G_SOURCE_REMOVE;
            }
            Handle(*packet);
            return G_SOURCE_CONTINUE;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return G_SOURCE_CONTINUE;
    }
    // The game closed its end or went away.
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--socket")
            g_socket = std::atoi(argv[i + 1]);
        else if (name == "--web-host")
            g_webHost = argv[i + 1];
        else if (name == "--owner")
            g_owner = std::strtoul(argv[i + 1], nullptr, 0);
    }
    if (g_socket < 0) {
        std::fprintf(stderr, "usage: %s --socket FD [--web-host HOST] [--owner XID]\n", argv[0]);
        return 2;
    }
    // The page processes must not hold the game's socket open.
    fcntl(g_socket, F_SETFD, FD_CLOEXEC);
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "web helper: no X display\n");
        return 1;
    }
    g_unix_fd_add(g_socket, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnSocket, nullptr);
    gtk_main();
    for (auto& [id, w] : g_windows)
        Destroy(*w);
    g_windows.clear();
    return 0;
}
