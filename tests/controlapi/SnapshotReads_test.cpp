// The drawing's reads made from a committed undo step: the same bytes the
// routes make from the live drawing that step holds, for every shape kind and
// every kind of change; one shape's entry written again after one edit; and,
// through the window's server, reads answered while the GUI thread is busy.
#include "controlapi/uKVMCPSnapshotReads.h"

#include "McpFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <string>

using namespace mcptest;

namespace {

std::string num(float v) { return std::to_string(v); }

// A shape the routes do not make: a dot, a free outline ("OTHER", with
// moves, lines, curves and closes, or no points at all) or a text stand-in,
// on one of the document's layers.
std::unique_ptr<TKV_Path> directShape(FakeWindow& aWindow, std::mt19937& aRng) {
    std::uniform_real_distribution<float> at(-500.0f, 500.0f);
    auto s = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, aWindow.Doc.getNextID());
    switch (aRng() % 3) {
        case 0: s->drawDotPath({at(aRng), at(aRng)}, 0.5f + float(aRng() % 4)); break;
        case 1: {
            s->FShapeType = ShapeTypes::Other;
            const int figures = int(aRng() % 3);
            for (int f = 0; f < figures; ++f) {
                s->FData.moveTo({at(aRng), at(aRng)});
                const int parts = int(aRng() % 5);
                for (int k = 0; k < parts; ++k) {
                    if (aRng() % 2) s->FData.lineTo({at(aRng), at(aRng)});
                    else s->FData.curveTo({at(aRng), at(aRng)}, {at(aRng), at(aRng)}, {at(aRng), at(aRng)});
                }
                if (aRng() % 2) s->FData.closePath();
            }
            // A stored free outline keeps its ends where the box put them;
            // its stored centre is not what the reads show (the mean of its points).
            s->getBoundary(true);
            s->resetBoundary();
            s->FCenter = {at(aRng), at(aRng)};
            break;
        }
        default:
            // A free outline with a lone move and ends that are not its box.
            s->FShapeType = ShapeTypes::Other;
            s->FStartPt = {at(aRng), at(aRng)};
            s->FEndPt = {at(aRng), at(aRng)};
            s->FCenter = {at(aRng), at(aRng)};
            if (aRng() % 2) s->FData.moveTo({at(aRng), at(aRng)});
            break;
    }
    return s;
}

// One random change through the routes (or a direct shape with its step).
void randomChange(Api& aApi, std::mt19937& aRng, std::string& aLog) {
    std::uniform_real_distribution<float> at(-400.0f, 400.0f);
    std::uniform_real_distribution<float> size(0.0f, 60.0f);
    const auto ids = [&] {
        std::vector<int> v;
        for (const TKV_Path* s : aApi.W.Doc) v.push_back(s->FID);
        return v;
    }();
    const auto someId = [&] { return ids.empty() ? 1 : ids[aRng() % ids.size()]; };
    const auto send = [&](const std::string& m, const std::string& p, const std::string& b = {}) {
        aLog += m + " " + p + " " + b + "\n";
        aApi.send(m, p, b);
    };
    switch (aRng() % 12) {
        case 0:
        case 1: {
            const float x = at(aRng), y = at(aRng);
            send("POST", "/shapes/line", "{\"x1\":" + num(x) + ",\"y1\":" + num(y) + ",\"x2\":" +
                                             num(x + size(aRng) - 30) + ",\"y2\":" + num(y + size(aRng) - 30) + "}");
            break;
        }
        case 2:
            send("POST", "/shapes/circle",
                 "{\"cx\":" + num(at(aRng)) + ",\"cy\":" + num(at(aRng)) + ",\"r\":" + num(size(aRng)) + "}");
            break;
        case 3:
            send("POST", "/shapes/arc", "{\"cx\":" + num(at(aRng)) + ",\"cy\":" + num(at(aRng)) + ",\"r\":" +
                                            num(size(aRng) + 1) + ",\"startAngle\":" + num(size(aRng) / 10) +
                                            ",\"endAngle\":" + num(size(aRng) / 7) + "}");
            break;
        case 4: {
            std::string b = "{\"points\":[";
            for (int k = 0; k < 4; ++k)
                b += std::string(k ? "," : "") + "{\"x\":" + num(at(aRng)) + ",\"y\":" + num(at(aRng)) + "}";
            send("POST", "/shapes/bezier", b + "]}");
            break;
        }
        case 5:
            send("POST", "/shapes/stitch_hole", "{\"cx\":" + num(at(aRng)) + ",\"cy\":" + num(at(aRng)) + "}");
            break;
        case 6: send("DELETE", "/shapes/" + std::to_string(someId())); break;
        case 7: send("POST", "/undo"); break;
        case 8: send("POST", "/redo"); break;
        case 9: {
            const int id = someId();
            const TKV_Path* s = aApi.W.Doc.findShapeByID(id);
            if (s && s->FShapeType == ShapeTypes::Line)
                send("PUT", "/shapes/" + std::to_string(id),
                     "{\"x1\":" + num(at(aRng)) + ",\"y1\":" + num(at(aRng)) + ",\"x2\":" + num(at(aRng)) +
                         ",\"y2\":" + num(at(aRng)) + "}");
            else
                send("PUT", "/shapes/" + std::to_string(id), "{\"paletteIdx\":" + std::to_string(1 + aRng() % 3) + "}");
            break;
        }
        case 10: {
            aLog += "direct shape\n";
            auto s = directShape(aApi.W, aRng);
            aApi.W.calcIntersectionsOfPath(*s);
            aApi.W.Doc.add(std::move(s), 0);
            aApi.W.saveUndoSnapshot(QStringLiteral("direct"));
            break;
        }
        default:
            if (aRng() % 8 == 0) send("POST", "/doc/new");
            else send("DELETE", "/shapes", "{\"ids\":[" + std::to_string(someId()) + "]}");
            break;
    }
}

} // namespace

// After every change the reads made from the current step are the bytes the
// routes make from the live drawing: every shape kind the routes and the
// tools make, free outlines with and without points, deletions, undo and
// redo; the window's palette and active layer taken as published.
TEST(McpSnapshotReads, AStepsReadsAreTheLiveDrawingsReads) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        Api api;
        TKVMCPSnapshotReads reads;
        std::mt19937 rng(seed);
        std::string log;
        for (int step = 0; step < 40; ++step) {
            randomChange(api, rng, log);
            api.W.Current = int(rng() % 3) - 1;
            api.W.Active = 0;
            const auto state = TKVMCPSnapshotReads::stateOf(api.W.History.FUndoList.back(), 1,
                                                            int(api.W.Palette.size()), api.W.Current, api.W.Active);
            for (const char* path : {"/paths", "/doc", "/intersections", "/PATHS", "/Doc"}) {
                // The step first: a live read may fill the live shapes' caches.
                const TKVMCPReply fromStep = reads.answer(*state, path);
                const TKVMCPReply live = api.send("GET", path);
                ASSERT_EQ(fromStep.Status, live.Status) << "seed " << seed << " step " << step << " " << path;
                ASSERT_EQ(fromStep.Body, live.Body)
                    << "seed " << seed << " step " << step << " " << path << "\nchanges:\n" << log;
            }
            // Entries of shapes no longer in the drawing are not kept.
            EXPECT_EQ(reads.keptEntryCount(), state->Shapes.size()) << "seed " << seed;
        }
    }
}

TEST(McpSnapshotReads, OnlyTheDrawingsReadsAreAnsweredFromAStep) {
    const struct {
        const char* Method;
        const char* Path;
        bool FromStep;
    } cases[] = {
        {"GET", "/paths", true},         {"get", "/PaThS", true},          {"GET", "/doc", true},
        {"GET", "/intersections", true}, {"GET", "/Intersections", true}, {"POST", "/paths", false},
        {"GET", "/lint", false},         {"GET", "/shapes/1", false},      {"GET", "/stitch_hosts", false},
        {"GET", "/threads", false},      {"GET", "/", false},              {"GET", "/paths/", false},
        {"GET", "/nothing", false},      {"POST", "/shapes/line", false},  {"DELETE", "/doc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TKVMCPSnapshotReads::answersFromStep(c.Method, c.Path), c.FromStep) << c.Method << " " << c.Path;
}

// A list after one edit writes the entry of the shape that changed, and the
// entries of the others are the ones the list before wrote.
TEST(McpSnapshotReads, AListAfterOneEditWritesTheChangedShapeAlone) {
    Api api;
    for (int i = 0; i < 300; ++i) api.addLine(float(i), 0.0f, float(i), 50.0f);
    TKVMCPSnapshotReads reads;
    const auto first = TKVMCPSnapshotReads::stateOf(api.W.History.FUndoList.back(), 1, 1, 0, 0);
    const std::string before = reads.answer(*first, "/paths").Body;
    EXPECT_EQ(reads.keptEntryCount(), 300u);
    const std::size_t written = reads.writtenEntryCount();
    EXPECT_EQ(written, 300u);
    // One line moved: one entry written.
    ASSERT_EQ(api.send("PUT", "/shapes/7", "{\"x1\":1,\"y1\":2,\"x2\":3,\"y2\":4}").Status, 200);
    const auto second = TKVMCPSnapshotReads::stateOf(api.W.History.FUndoList.back(), 2, 1, 0, 0);
    const std::string after = reads.answer(*second, "/paths").Body;
    EXPECT_EQ(reads.writtenEntryCount(), written + 1);
    EXPECT_EQ(after, api.send("GET", "/paths").Body);
    EXPECT_NE(after, before);
    // Undo brings the stored shape of the first step back; only the last
    // list's entries are kept, so its entry is written again, and only it.
    api.send("POST", "/undo");
    const auto third = TKVMCPSnapshotReads::stateOf(api.W.History.FUndoList.back(), 3, 1, 0, 0);
    EXPECT_EQ(reads.answer(*third, "/paths").Body, before);
    EXPECT_EQ(reads.writtenEntryCount(), written + 2);
}

TEST(McpSnapshotReads, APublishedStateAnswersAtItsVersionAlone) {
    Api api;
    api.addLine(0, 0, 10, 10);
    TKVMCPSnapshotReads reads;
    EXPECT_EQ(reads.stateAt(0), nullptr);
    reads.publish(TKVMCPSnapshotReads::stateOf(api.W.History.FUndoList.back(), 5, 1, 0, 0));
    EXPECT_EQ(reads.stateAt(4), nullptr);
    ASSERT_NE(reads.stateAt(5), nullptr);
    EXPECT_EQ(reads.stateAt(5)->Shapes.size(), 1u);
    EXPECT_EQ(reads.stateAt(6), nullptr);
    reads.publish(nullptr);
    EXPECT_EQ(reads.stateAt(5), nullptr);
}

// Reads made on several threads at once while the history moves on: each
// reply is the one made alone from the state it was made from, whatever
// the other threads and the edits did meanwhile (the stored shapes and runs
// are only read; the kept entries and run texts are taken in turn).
TEST(McpSnapshotReads, ReadsOnManyThreadsWhileTheHistoryMovesOnAreTheReadsOfTheirState) {
    Api api;
    for (int i = 0; i < 60; ++i) api.addLine(float(i), 0.0f, float(i) + 30.0f, 40.0f);
    TKVMCPSnapshotReads reads;
    std::atomic<std::uint64_t> version{1};
    std::mutex expectedLock;
    std::map<std::uint64_t, std::map<std::string, std::string>> expected;  // by version and path
    struct Made {
        std::uint64_t Version;
        std::string Path, Body;
    };
    std::mutex madeLock;
    std::vector<Made> made;
    std::atomic<bool> done{false};
    const char* const paths[] = {"/paths", "/doc", "/intersections"};
    const auto publishCurrent = [&] {
        const std::uint64_t v = version.load() + 1;
        auto state = TKVMCPSnapshotReads::stateOf(api.W.History.FUndoList.back(), v, int(api.W.Palette.size()),
                                                  api.W.Current, api.W.Active);
        std::map<std::string, std::string> bodies;
        for (const char* p : paths) bodies[p] = api.send("GET", p).Body;
        {
            std::lock_guard lock(expectedLock);
            expected[v] = std::move(bodies);
        }
        reads.publish(std::move(state));
        version = v;
    };
    publishCurrent();
    std::vector<std::thread> readers;
    for (int t = 0; t < 6; ++t)
        readers.emplace_back([&, t] {
            for (int k = 0; !done.load(); ++k) {
                const std::uint64_t v = version.load();
                const auto state = reads.stateAt(v);
                if (!state) continue;
                const std::string path = paths[(t + k) % 3];
                std::string body = reads.answer(*state, path).Body;
                std::lock_guard lock(madeLock);
                made.push_back({v, path, std::move(body)});
            }
        });
    std::mt19937 rng(7);
    std::string log;
    for (int step = 0; step < 80; ++step) {
        randomChange(api, rng, log);
        publishCurrent();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
    for (std::thread& t : readers) t.join();
    ASSERT_GT(made.size(), 100u);
    std::size_t checked = 0;
    for (const Made& m : made) {
        const auto it = expected.find(m.Version);
        ASSERT_NE(it, expected.end());
        ASSERT_EQ(m.Body, it->second.at(m.Path)) << "version " << m.Version << " " << m.Path << "\n" << log;
        ++checked;
    }
    EXPECT_EQ(checked, made.size());
}
