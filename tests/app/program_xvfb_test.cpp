// Runs the real program on the X display with a clip on its command line: its window shows the
// clip's first frame, Space plays, Right steps, and the window is captured; closed the way a
// window manager's close button does, it asks to save the open clip, and "Don't Save" ends the
// program cleanly.
#include "fixtures.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// A connection of its own to the display the test runs on, to see and address the program's
// windows from outside as a window manager would.
class Display
{
public:
    Display()
    {
        int screenNumber = 0;
        m_connection.reset(xcb_connect(nullptr, &screenNumber));
        if (xcb_connection_has_error(m_connection.get()))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get()));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        m_root = it.data ? it.data->root : XCB_NONE;
    }

    bool isOpen() const { return !xcb_connection_has_error(m_connection.get()) && m_root != XCB_NONE; }

    xcb_atom_t atom(const char* name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection.get(), xcb_intern_atom(m_connection.get(), 0, std::strlen(name), name), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    struct Window {
        xcb_window_t id = XCB_NONE;
        QRect rect; // on the screen
    };

    // The mapped top-level windows that the process `pid` made (Qt names its process on every
    // window), largest first. With no window manager, top-level windows are children of the root.
    std::vector<Window> windowsOf(qint64 pid) const
    {
        xcb_connection_t* c = m_connection.get();
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        std::vector<Window> found;
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, m_root), nullptr));
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t w = children[i];
            const Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const Reply<xcb_get_property_reply_t> property(
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
            if (!property || xcb_get_property_value_length(property.get()) != 4
                || *static_cast<const uint32_t*>(xcb_get_property_value(property.get())) != pid)
                continue;
            const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
            if (geometry)
                found.push_back({w, QRect(geometry->x, geometry->y, geometry->width, geometry->height)});
        }
        std::sort(found.begin(), found.end(), [](const Window& a, const Window& b) {
            return a.rect.width() * a.rect.height() > b.rect.width() * b.rect.height();
        });
        return found;
    }

    xcb_window_t inputFocus() const
    {
        xcb_connection_t* c = m_connection.get();
        const Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return reply ? reply->focus : XCB_NONE;
    }

    // What a window manager sends when the user clicks the window's close button.
    void askToClose(xcb_window_t window) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection.get());
    }

    // Gives `window` the keyboard, as a window manager does when the user clicks it.
    void focus(xcb_window_t window) const
    {
        xcb_set_input_focus(m_connection.get(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_connection.get());
    }

    // Presses and releases the key that types `keysym`, as the keyboard would, on `window`.
    bool typeKey(xcb_window_t window, xcb_keysym_t keysym) const
    {
        xcb_connection_t* c = m_connection.get();
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const Reply<xcb_get_keyboard_mapping_reply_t> mapping(
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr));
        if (!mapping)
            return false;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perCode = mapping->keysyms_per_keycode;
        for (int code = 0; code < count; ++code) {
            if (keysyms[code * perCode] != keysym)
                continue;
            for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
                xcb_key_press_event_t event{};
                event.response_type = type;
                event.detail = static_cast<xcb_keycode_t>(setup->min_keycode + code);
                event.time = XCB_CURRENT_TIME;
                event.root = m_root;
                event.event = window;
                event.same_screen = 1;
                xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            }
            xcb_flush(c);
            return true;
        }
        return false;
    }

private:
    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    xcb_window_t m_root = XCB_NONE;
};

// True when the area holds more than one colour: something was drawn there.
bool isDrawn(const QImage& image, const QRect& area)
{
    const QRect inside = area & image.rect();
    if (inside.isEmpty())
        return false;
    const QRgb first = image.pixel(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// 10 s at 25 fps of the indexed clip with a blue band along its bottom (rows 200 to 239), by
// which the picture is found on the screen from outside the program.
QString bandedClip()
{
    const QString graph = QStringLiteral(
        "nullsrc=size=320x240:rate=25,trim=end_frame=250,format=yuv420p,"
        "geq=lum='if(gte(Y/SH\\,200)\\,41\\,255*mod(floor(N/pow(2\\,floor(X/20)))\\,2))'"
        ":cb='if(gte(Y/SH\\,200)\\,240\\,128)':cr='if(gte(Y/SH\\,200)\\,110\\,128)'");
    return fixtures::generate(QStringLiteral("indexed-blue-band.mp4"),
                              {"-f", "lavfi", "-i", graph, "-c:v", "libx264", "-preset", "veryfast", "-g", "25",
                               "-pix_fmt", "yuv420p"});
}

// The frame number of the banded clip as the screen shows it inside `area`: the blue band gives
// the picture's width and lower edge (the clip is 4:3), the picture is scaled back to the clip's
// pixels and its bars read. -1 when no picture is found.
int frameOnScreen(const QImage& screen, const QRect& area)
{
    QRect band;
    const QRect inside = area & screen.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60)
                band |= QRect(x, y, 1, 1);
        }
    if (band.width() < 320 / 2)
        return -1;
    const int height = band.width() * 3 / 4;
    const QRect picture(band.left(), band.bottom() + 1 - height, band.width(), height);
    const QImage luma = screen.copy(picture)
                            .scaled(320, 240, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    return fixtures::readFrameIndex(luma.constBits(), int(luma.bytesPerLine()), luma.width(), luma.height());
}

TEST(ProgramOnScreen, ShowsItsWindowAndQuitsThroughItsCloseButtonAndSavePrompt)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    const Display display;
    ASSERT_TRUE(display.isOpen());
    const QString media = bandedClip();
    ASSERT_FALSE(media.isEmpty());

    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("HOLVIK_AUTOQUIT_MS");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(HOLVIK_BINARY), {media});
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto failWith = [&program](const char* what) {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        return std::string(what) + "; program output:\n" + program.readAllStandardError().toStdString();
    };
    // Polls `ready` while the program runs; the first start of a sanitised build is slow.
    const auto waitFor = [&program](const std::function<bool()>& ready) {
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && program.state() == QProcess::Running) {
            if (ready())
                return true;
            QTest::qWait(100);
        }
        return false;
    };

    // The main window is mapped and painted.
    QScreen* screen = QGuiApplication::primaryScreen();
    Display::Window window;
    QImage shot;
    const bool shown = waitFor([&] {
        const std::vector<Display::Window> windows = display.windowsOf(program.processId());
        if (windows.empty())
            return false;
        window = windows.front();
        shot = screen->grabWindow(0).toImage();
        return isDrawn(shot, window.rect);
    });
    if (!shown)
        FAIL() << failWith("no painted window");
    EXPECT_GE(window.rect.width(), 400);
    EXPECT_GE(window.rect.height(), 300);

    // The window shows the clip's first frame.
    int frame = -1;
    const auto shownFrame = [&] {
        frame = frameOnScreen(screen->grabWindow(0).toImage(), window.rect);
        return frame;
    };
    if (!waitFor([&] { return shownFrame() == 0; }))
        FAIL() << failWith("the first frame is not on the screen") << " (read " << frame << ")";

    // With the keyboard on the window, Space plays: the frames on the screen move on.
    display.focus(window.id);
    if (!waitFor([&] { return display.inputFocus() == window.id; }))
        FAIL() << failWith("the window did not take the keyboard");
    ASSERT_TRUE(display.typeKey(window.id, 0x20 /* space */));
    if (!waitFor([&] { return shownFrame() > 0; }))
        FAIL() << failWith("Space did not play") << " (read " << frame << ")";

    // Right pauses and steps: the picture comes to rest, and each further Right shows the next
    // frame.
    constexpr xcb_keysym_t right = 0xff53;
    ASSERT_TRUE(display.typeKey(window.id, right));
    int resting = -1;
    const bool paused = waitFor([&] {
        const int before = shownFrame();
        QTest::qWait(400);
        resting = shownFrame();
        return resting > 0 && resting == before;
    });
    if (!paused)
        FAIL() << failWith("Right did not pause the playback") << " (read " << frame << ")";
    ASSERT_TRUE(display.typeKey(window.id, right));
    if (!waitFor([&] { return shownFrame() == resting + 1; }))
        FAIL() << failWith("Right did not step to the next frame") << " (from " << resting << ", read " << frame << ")";

    // The window as it stands, kept for a person to look at.
    shot = screen->grabWindow(0, window.rect.x(), window.rect.y(), window.rect.width(), window.rect.height()).toImage();
    EXPECT_TRUE(isDrawn(shot, shot.rect()));
    const QString shotPath = fixtures::artefactPath(QStringLiteral("program-screenshot.png"));
    EXPECT_TRUE(shot.save(shotPath)) << shotPath.toStdString();

    // Closing the window with the clip open asks whether to save the session first. The prompt
    // takes the keyboard; its focus starts on its title bar's close button, then Tab moves to
    // "Save" and "Don't Save".
    display.askToClose(window.id);
    xcb_window_t prompt = XCB_NONE;
    const bool asked = waitFor([&] {
        for (const Display::Window& w : display.windowsOf(program.processId()))
            if (w.id != window.id && display.inputFocus() == w.id)
                prompt = w.id;
        return prompt != XCB_NONE;
    });
    if (!asked)
        FAIL() << failWith("no focused save prompt after the window was asked to close");
    QTest::qWait(300);
    for (const xcb_keysym_t key : {xcb_keysym_t(0xff09) /* Tab */, xcb_keysym_t(0xff09), xcb_keysym_t(0x20) /* space */})
        ASSERT_TRUE(display.typeKey(prompt, key));

    if (!program.waitForFinished(30000))
        FAIL() << failWith("the program did not end after \"Don't Save\"");
    const std::string output = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(program.exitCode(), 0) << output;
    // The close went through the window: it stores its geometry as it closes.
    const QSettings settings(home.filePath("config/Ardentis/Holvik.conf"), QSettings::IniFormat);
    EXPECT_FALSE(settings.value("MainWindowGeometry").toByteArray().isEmpty());
}

} // namespace
