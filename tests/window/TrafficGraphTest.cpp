// The graph draws what stays from cycle to cycle once and copies it under each cycle's lines.
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QTest>

#include "TrafficGraph.h"

namespace {

struct Shown {
    brisvale::traffic::SampleRing history;
    QString title = QStringLiteral("Adapter A  10.  0.  0.  1");
    QSize size{480, 300};
    QFont font;
    QPalette palette;
};

void addCycles(brisvale::traffic::SampleRing& history, int cycles, DWORD in, DWORD out)
{
    for (int i = 0; i < cycles; ++i) {
        history.advance();
        history.take(in + static_cast<DWORD>(i % 7) * 100, out);
    }
}

// On screen, as the window shows it: a hidden widget is told its size again whenever it is grabbed.
void show(brisvale::window::TrafficGraph& graph, const Shown& shown)
{
    graph.resize(shown.size);
    graph.setFont(shown.font);
    graph.setPalette(shown.palette);
    graph.showSamples(shown.history, shown.title);
    if (!graph.isVisible()) {
        graph.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    }
}

QImage picture(brisvale::window::TrafficGraph& graph)
{
    return graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// After every kind of change, a graph that has drawn before shows what a graph drawing for the
// first time shows.
TEST(TrafficGraph, DrawsAfterEachChangeWhatAFreshGraphDraws)
{
    struct Change {
        const char* name;
        std::function<void(Shown&)> apply;
    };
    const Change changes[] = {
        {"a cycle on the same scale", [](Shown& s) { addCycles(s.history, 1, 900, 20); }},
        {"a cycle that raises the scale", [](Shown& s) { addCycles(s.history, 1, 90000, 0); }},
        {"a gap", [](Shown& s) { s.history.advance(); }},
        {"another adapter", [](Shown& s) { s.title = QStringLiteral("Adapter B  !not_found!"); }},
        {"a new size", [](Shown& s) { s.size = QSize(620, 340); }},
        {"a new font", [](Shown& s) { s.font.setPointSize(s.font.pointSize() + 3); }},
        {"a new palette",
         [](Shown& s) { s.palette.setColor(QPalette::Window, QColor(200, 230, 255)); }},
        {"a cleared history", [](Shown& s) { s.history.clear(); }},
    };
    for (const Change& change : changes) {
        Shown shown;
        addCycles(shown.history, 40, 1000, 300);
        brisvale::window::TrafficGraph graph(nullptr);
        show(graph, shown);
        picture(graph);

        change.apply(shown);
        show(graph, shown);
        brisvale::window::TrafficGraph fresh(nullptr);
        show(fresh, shown);
        EXPECT_EQ(picture(graph), picture(fresh)) << change.name;
    }
}

// The picture is written in the graph's font whatever the application's font is.
TEST(TrafficGraph, WritesInItsOwnFont)
{
    struct Restore {
        QFont application = QApplication::font();
        ~Restore() { QApplication::setFont(application); }
    } restore;
    Shown shown;
    addCycles(shown.history, 10, 5000, 5000);
    shown.font.setPointSize(restore.application.pointSize() + 6);

    brisvale::window::TrafficGraph beside(nullptr);
    show(beside, shown);
    const QImage besideApplication = picture(beside);

    QApplication::setFont(shown.font);
    brisvale::window::TrafficGraph alike(nullptr);
    show(alike, shown);
    EXPECT_EQ(besideApplication, picture(alike));
}

TEST(TrafficGraph, DrawsAHistoryAgainAfterTheHint)
{
    Shown shown;
    addCycles(shown.history, 10, 5000, 5000);
    brisvale::window::TrafficGraph graph(nullptr);
    show(graph, shown);
    picture(graph);
    graph.showNothing(QStringLiteral("no adapter"));
    const QImage hint = picture(graph);
    show(graph, shown);
    brisvale::window::TrafficGraph fresh(nullptr);
    show(fresh, shown);
    EXPECT_EQ(picture(graph), picture(fresh));
    EXPECT_NE(picture(graph), hint);
}

}  // namespace
