/*
 * Tests the engine core through small scenes given as inline JSON: component hooks, lookups,
 * delayed calls, routines, tweens, scene loading, templates, random numbers and log escaping. Most
 * tests share a fixture that registers a few probe components, load a scene naming them, step it
 * with Frames or Advance and then read the counters, journals or fields that the engine changed.
 * Registration must precede loading, because a scene that names an unknown component is refused.
 * Times are chosen to fall clearly before or after a due moment, so that they do not depend on the
 * exact frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Targets.h"
#include "platform/tween/Tween.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

// Records the order in which the engine calls its hooks.
class Probe : public Component {
public:
    int number = 0;
    float speed = 0;
    std::vector<Vec2> points;
    ObjectRef other;
    ObjectRef prefab;
    // Stays null until a test sets it after loading, and Note does nothing until then. That is why
    // the journals compared below begin with start and hold no created entry.
    std::vector<std::string>* journal = nullptr;
    int updates = 0, fixedUpdates = 0, ticks = 0;

    void OnCreated() override { Note("created"); }
    void Start() override { Note("start"); }
    // Notes only the first update, so a journal shows where updating began without an entry per
    // frame; the counter still counts them all.
    void Update() override {
        if (updates++ == 0) Note("update");
    }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnDestroyed() override { Note("destroyed"); }
    void Tick() { ++ticks; }
    void Add(int n) { number += n; }
    void Note(const std::string& what) {
        if (journal) journal->push_back(Object().Name() + ":" + what);
    }
    // The names given here are the keys that scene files use for fields, and the method names that
    // a button call can ask for. A field left out, such as journal, cannot be set from JSON.
    static void Describe(ComponentSchema<Probe>& s) {
        s.Field("number", &Probe::number)
            .Field("speed", &Probe::speed)
            .Field("points", &Probe::points)
            .Field("other", &Probe::other)
            .Field("prefab", &Probe::prefab)
            .Method("Tick", &Probe::Tick)
            .Method("Add", &Probe::Add);
    }
};

// Has two bases, a component and a colour interface, so it serves both the lookups by interface
// and the colour tweens.
class Tinted : public Component, public ColorTarget {
public:
    Color color;
    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
    static void Describe(ComponentSchema<Tinted>&) {}
};

// Adds nothing to Probe but its type, which lets the lookup test ask for the same component by its
// own class and by its base.
class LoudProbe : public Probe {
public:
    static void Describe(ComponentSchema<LoudProbe>&) {}
};

class Core : public test::EngineFixture {
protected:
    // The base SetUp runs first, since the types go into the registry of the engine it provides.
    void SetUp() override {
        EngineFixture::SetUp();
        GetEngine().Registry().Register<Probe>("Probe");
        GetEngine().Registry().Register<Tinted>("Tinted");
        GetEngine().Registry().Register<LoudProbe>("LoudProbe");
    }
    // Dereferences the lookup straight away, so the named object must carry a Probe or a class
    // derived from it.
    Probe& ProbeOf(const std::string& name) { return *Get(name).GetComponent<Probe>(); }
};

TEST_F(Core, CreatedRunsAtLoadAndStartBeforeTheFirstFrame) {
    LoadSceneJson(R"({"scene": "T", "objects": [
        {"name": "A", "components": {"Probe": {}}},
        {"name": "B", "components": {"Probe": {}}}]})");
    std::vector<std::string> journal;
    ProbeOf("A").journal = &journal;
    ProbeOf("B").journal = &journal;
    EXPECT_EQ(ProbeOf("A").updates, 0);
    Frames(1);
    // Both starts come before either update: the engine finishes starting every waiting component
    // before it updates the first one, and goes through the objects in scene order.
    EXPECT_EQ(journal, (std::vector<std::string>{"A:start", "B:start", "A:update", "B:update"}));
}

// Components that are switched off wait to start, and start in the first frame after they are
// switched on, however that happens; starting never repeats.
TEST_F(Core, SwitchedOffComponentsStartOnceWhenSwitchedOn) {
    struct Case {
        const char* what;
        std::function<void(SceneObject& off, SceneObject& kid, SceneObject& free, Probe& idle)>
            switchOn;
        const char* starts;  // the object whose probe then starts
    };
    // The first two cases flip the same switch but watch different probes: the object's own, and
    // that of a child which is active itself and was held back only by its parent. The last case
    // frees that same child by moving it instead.
    const Case cases[] = {
        {"object switched on",
         [](SceneObject& off, SceneObject&, SceneObject&, Probe&) { off.SetActive(true); }, "Off"},
        {"parent switched on",
         [](SceneObject& off, SceneObject&, SceneObject&, Probe&) { off.SetActive(true); }, "Kid"},
        {"component enabled",
         [](SceneObject&, SceneObject&, SceneObject&, Probe& idle) { idle.SetEnabled(true); },
         "Idle"},
        {"moved under an active parent",
         [](SceneObject&, SceneObject& kid, SceneObject& free, Probe&) { kid.SetParent(&free); },
         "Kid"},
    };
    std::vector<std::string> journal;  // outlives the probes, which note their end too
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadSceneJson(R"({"scene": "T", "objects": [
            {"name": "Off", "active": false, "components": {"Probe": {}},
             "children": [{"name": "Kid", "components": {"Probe": {}}}]},
            {"name": "Idle", "components": {"Probe": {"enabled": false}}},
            {"name": "Free"}]})");
        SceneObject& free = Get("Free");
        SceneObject& idleObject = Get("Idle");
        Probe& idle = *idleObject.GetComponent<Probe>();
        // Name lookup skips inactive objects, so Off has to be found among the scene's roots, and
        // Kid through Off's children.
        SceneObject* off = nullptr;
        for (SceneObject* o : GetScene().Roots()) {
            if (o->Name() == "Off") off = o;
        }
        ASSERT_NE(off, nullptr);
        SceneObject& kid = *off->Children().front();
        journal.clear();  // the last case's probes noted their end
        for (Probe* p : {off->GetComponent<Probe>(), kid.GetComponent<Probe>(), &idle}) {
            p->journal = &journal;
        }
        // Several frames pass before the switch, to show that a component which is off neither
        // starts nor updates however long it waits.
        Frames(3);
        EXPECT_TRUE(journal.empty());
        c.switchOn(*off, kid, free, idle);
        // Three frames rather than one, so that a start repeated in a later frame would push the
        // count above 1.
        Frames(3);
        const std::string started = std::string(c.starts) + ":start";
        EXPECT_EQ(std::count(journal.begin(), journal.end(), started), 1)
            << ::testing::PrintToString(journal);
    }
}

// Lookups by type find a component by its own class, a base class or an interface, whatever
// was asked before of other objects with the same types.
TEST_F(Core, ComponentLookupByOwnClassBaseClassOrInterface) {
    class Unlisted : public Component {};  // never registered
    LoadSceneJson(R"({"scene": "T", "objects": [
        {"name": "Loud", "components": {"Tinted": {}, "LoudProbe": {}}},
        {"name": "Plain", "components": {"Probe": {}}}]})");
    SceneObject& loud = Get("Loud");
    SceneObject& plain = Get("Plain");
    // Added straight from code, which needs no registered name. The lookup must still find it by
    // type.
    auto* unlisted = plain.AddComponent<Unlisted>();
    for (int round = 0; round < 2; ++round) {  // the second round answers from what was learnt
        SCOPED_TRACE(round);
        auto* loudProbe = loud.GetComponent<LoudProbe>();
        ASSERT_NE(loudProbe, nullptr);
        EXPECT_EQ(loud.GetComponent<Probe>(), loudProbe);
        // Every component is a Component, so this lookup has to return the object's first one.
        // That is Tinted, as the next line confirms.
        EXPECT_EQ(loud.GetComponent<Component>(), loud.Components()[0].get());
        EXPECT_EQ(static_cast<Component*>(loud.GetComponent<Tinted>()), loud.Components()[0].get());
        // Comparing the two converts the Tinted pointer to its ColorTarget base. The interface
        // lies at a different address from the Component base, so a lookup that returned the raw
        // component address would fail here.
        EXPECT_EQ(loud.GetComponent<ColorTarget>(), loud.GetComponent<Tinted>());
        EXPECT_EQ(loud.GetComponent<Unlisted>(), nullptr);
        EXPECT_NE(plain.GetComponent<Probe>(), nullptr);
        EXPECT_EQ(plain.GetComponent<LoudProbe>(), nullptr);
        EXPECT_EQ(plain.GetComponent<ColorTarget>(), nullptr);
        EXPECT_EQ(plain.GetComponent<Unlisted>(), unlisted);
    }
}

// One second holds 1 / 0.02 = 50 fixed steps at full speed. At half speed the next second adds 25,
// making 75, and at scale 0 nothing is added.
TEST_F(Core, FixedStepsFollowScaledTimeAndStopAtScaleZero) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "A", "components": {"Probe": {}}}]})");
    GetEngine().Time().fixedDeltaTime = 0.02f;
    Advance(1.0);
    EXPECT_EQ(ProbeOf("A").fixedUpdates, 50);
    GetEngine().Time().timeScale = 0.5f;
    Advance(1.0);
    EXPECT_EQ(ProbeOf("A").fixedUpdates, 75);
    GetEngine().Time().timeScale = 0.f;
    Advance(1.0);
    EXPECT_EQ(ProbeOf("A").fixedUpdates, 75);
}

TEST_F(Core, TimeScaleZeroHoldsCallsRoutinesAndTweens) {
    LoadSceneJson(R"({"scene": "T", "objects": [
        {"name": "A", "components": {"Probe": {}, "Tinted": {}}}]})");
    Probe& p = ProbeOf("A");
    p.Invoke(&Probe::Tick, 0.5f);
    int resumed = 0;
    // The counter is passed as a parameter instead of being captured. A coroutine keeps its
    // parameters in its own frame, but captures live in the lambda object, which is gone once this
    // statement ends, long before the routine resumes.
    p.StartRoutine([](int& r) -> Routine {
        co_await Seconds(0.5f);
        ++r;
    }(resumed));
    Tween::MoveTo(p.Object(), {10, 0, 0}, 1.f);
    GetEngine().Time().timeScale = 0.f;
    // Two seconds is longer than the half-second waits and the one-second tween, so any of them
    // that followed real time would have finished by now.
    Advance(2.0);
    EXPECT_EQ(p.ticks, 0);
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(p.Object().Position().x, 0.f);
    GetEngine().Time().timeScale = 1.f;
    // With time running again the full waits still lie ahead: 1.1 s covers both the 0.5 s waits
    // and the 1 s move, which shows that the stopped time was not counted.
    Advance(1.1);
    EXPECT_EQ(p.ticks, 1);
    EXPECT_EQ(resumed, 1);
    EXPECT_FLOAT_EQ(p.Object().Position().x, 10.f);
}

TEST_F(Core, DestroyTakesEffectAtTheEndOfTheFrame) {
    LoadSceneJson(R"({"scene": "T", "objects": [
        {"name": "A", "components": {"Probe": {}}, "children": [{"name": "Kid"}]}]})");
    SceneObject& a = Get("A");
    // The id is kept because the pointer must not be used once the frame has ended. An id can
    // still be asked about, and answers null.
    const ObjectId id = a.Id();
    GetScene().Destroy(&a);
    GetScene().Destroy(&a);                  // twice is harmless
    EXPECT_NE(GetScene().Get(id), nullptr);  // still there until the frame ends
    GetScene().EndOfFrame();
    EXPECT_EQ(GetScene().Get(id), nullptr);
    // The child goes with its parent, although only the parent was destroyed.
    EXPECT_EQ(Find("Kid"), nullptr);
    GetScene().Destroy(id);  // a stale handle is harmless too
    Frames(1);
}

TEST_F(Core, LookupFindsOnlyObjectsActiveInTheHierarchy) {
    LoadSceneJson(R"({"scene": "T", "objects": [
        {"name": "Panel", "active": false, "children": [{"name": "Slot"}]},
        {"name": "Off", "active": false},
        {"name": "Twin", "active": false}, {"name": "Twin", "tag": "Second"}]})");
    EXPECT_EQ(Find("Slot"), nullptr);
    EXPECT_EQ(Find("Off"), nullptr);
    // Two objects share the name. The first is switched off, so the search has to go on to the
    // second, told apart by its tag.
    ASSERT_NE(Find("Twin"), nullptr);
    EXPECT_EQ(Find("Twin")->Tag(), "Second");
    // The first root is Panel. Switching it on is enough to make Slot findable, since Slot itself
    // was never off.
    GetScene().Roots()[0]->SetActive(true);
    EXPECT_NE(Find("Slot"), nullptr);
    Find("Slot")->SetName("Renamed");
    EXPECT_EQ(Find("Slot"), nullptr);
    EXPECT_NE(Find("Renamed"), nullptr);
}

// Lookups are remembered between frames: every change that alters the answer must show at once.
TEST_F(Core, LookupAnswersFollowEveryChangeOfTheObjects) {
    // Each change is made right after a lookup has been answered, so that an answer remembered too
    // long would show up as the wrong twin or as one that is gone.
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        const char* tagAfter;  // of the "Twin" found after the change; null: none
    };
    // Goes through the roots by tag, because a lookup by name would return the other twin.
    auto first = [](Scene& s) {  // the switched-off twin, which no lookup finds
        for (SceneObject* o : s.Roots()) {
            if (o->CompareTag("First")) return o;
        }
        return static_cast<SceneObject*>(nullptr);
    };
    const std::vector<Case> cases = {
        {"the found one switched off", [](Scene& s) { s.Find("Twin")->SetActive(false); }, nullptr},
        {"its parent switched off", [](Scene& s) { s.Find("Holder")->SetActive(false); }, nullptr},
        {"moved under a switched-off parent",
         [&](Scene& s) { s.Find("Twin")->SetParent(first(s)); }, nullptr},
        {"an earlier twin switched on", [&](Scene& s) { first(s)->SetActive(true); }, "First"},
        {"renamed away", [](Scene& s) { s.Find("Twin")->SetName("Other"); }, nullptr},
        {"another renamed to it",
         [](Scene& s) {
             // The twin under Holder has to be out of the way first, or it would still be a valid
             // answer and the rename would prove nothing.
             s.Find("Holder")->SetActive(false);
             s.Find("Spare")->SetName("Twin");
         },
         "Spare"},
        {"destroyed, then the frame ends",
         [](Scene& s) {
             // Destroy alone leaves the object in place until the frame ends, so the frame is
             // ended here to make the change take effect.
             s.Destroy(s.Find("Twin"));
             s.EndOfFrame();
         },
         nullptr},
        {"destroyed at once", [](Scene& s) { s.DestroyImmediate(s.Find("Twin")); }, nullptr},
        {"a new one made",
         [](Scene& s) {
             // Again the old twin is hidden first, so that only the new object can answer. It is
             // recognised by the tag that new objects start with.
             s.Find("Holder")->SetActive(false);
             s.CreateObject("Twin");
         },
         "Untagged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadSceneJson(R"({"scene": "T", "objects": [
            {"name": "Twin", "tag": "First", "active": false},
            {"name": "Holder", "children": [{"name": "Twin", "tag": "Second"}]},
            {"name": "Spare", "tag": "Spare"}]})");
        // These lookups also prime the remembered answer that the change must then make out of
        // date.
        ASSERT_NE(Find("Twin"), nullptr);
        ASSERT_EQ(Find("Twin")->Tag(), "Second");
        c.change(GetScene());
        SceneObject* found = GetScene().Find("Twin");
        if (c.tagAfter) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Tag(), c.tagAfter);
        } else {
            EXPECT_EQ(found, nullptr);
        }
    }
}

TEST_F(Core, SceneLoadKeepsSurvivorsAndDropsTheRestWithTheirWaiting) {
    LoadSceneJson(R"({"scene": "One", "objects": [
        {"name": "Keeper", "components": {"Probe": {}}},
        {"name": "Goner", "components": {"Probe": {}}}]})");
    GetScene().DontDestroyOnLoad(&Get("Keeper"));
    Probe& keeper = ProbeOf("Keeper");
    Probe& goner = ProbeOf("Goner");
    // Both probes get the same call, so the only difference between them is that Keeper survives
    // the load. Goner also has a routine waiting, to cover both kinds of pending work.
    keeper.Invoke(&Probe::Tick, 1.f);
    goner.Invoke(&Probe::Tick, 1.f);
    goner.StartRoutine([]() -> Routine { co_await Seconds(1.f); }());
    EXPECT_EQ(GetEngine().GetScheduler().RunningRoutines(), 1u);
    LoadSceneJson(R"({"scene": "Two", "objects": [{"name": "Fresh"}]})");
    EXPECT_EQ(GetScene().Name(), "Two");
    EXPECT_EQ(Find("Goner"), nullptr);
    EXPECT_NE(Find("Fresh"), nullptr);
    ASSERT_NE(Find("Keeper"), nullptr);
    // Of the two pending calls only Keeper's is left, and Goner's routine has gone with it. The
    // goner reference must not be used after the load.
    EXPECT_EQ(GetEngine().GetScheduler().PendingInvokes(), 1u);
    EXPECT_EQ(GetEngine().GetScheduler().RunningRoutines(), 0u);
    // Keeper's call was made in the first scene and still fires in the second: a load does not
    // cancel what a survivor is waiting for.
    Advance(1.1);
    EXPECT_EQ(keeper.ticks, 1);
}

TEST_F(Core, UnknownSceneIsAClearErrorAndTheSceneStays) {
    LoadSceneJson(R"({"scene": "Here", "objects": [{"name": "A"}]})");
    EXPECT_FALSE(GetScene().LoadScene("NoSuchScene"));
    EXPECT_TRUE(LogContains("unknown scene \"NoSuchScene\""));
    // A name with path parts is refused in the same way, and the current scene goes on through the
    // next frame.
    EXPECT_FALSE(GetScene().LoadScene("../etc/passwd"));
    Frames(1);
    EXPECT_EQ(GetScene().Name(), "Here");
    EXPECT_NE(Find("A"), nullptr);
}

TEST_F(Core, InvokeRepeatingFiresAtItsDelayThenAtItsInterval) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "A", "components": {"Probe": {}}}]})");
    Probe& p = ProbeOf("A");
    // The first run is due at 4 s and the second at 6 s. The steps look at 3.9, 4.1, 5.9 and 6.1
    // s, just before and just after each.
    p.InvokeRepeating(&Probe::Tick, 4.f, 2.f);
    Advance(3.9);
    EXPECT_EQ(p.ticks, 0);
    Advance(0.2);
    EXPECT_EQ(p.ticks, 1);
    Advance(1.8);
    EXPECT_EQ(p.ticks, 1);
    Advance(0.2);
    EXPECT_EQ(p.ticks, 2);
    // The next run would be due at 8 s. Stepping on to 11.1 s shows that cancelling also stops the
    // later repeats.
    p.CancelInvokes();
    Advance(5);
    EXPECT_EQ(p.ticks, 2);
    // Each call is its own: three calls schedule three runs.
    for (int i = 0; i < 3; ++i) p.Invoke(&Probe::Tick, 0.5f);
    // Three calls to the same method with the same delay are not merged: 2 + 3 = 5.
    Advance(0.6);
    EXPECT_EQ(p.ticks, 5);
}

TEST_F(Core, RemovedComponentsLeaveTheirObjectAtTheEndOfTheFrame) {
    LoadSceneJson(R"({"scene": "T", "objects": [
        {"name": "A", "components": {"Probe": {}, "Tinted": {}}}, {"name": "B"}]})");
    SceneObject* a = Find("A");
    // A destroyed object's sweep first, then a removal in a later frame.
    GetScene().Destroy(Find("B"));
    Frames(1);
    ASSERT_EQ(a->Components().size(), 2u);
    // Removing the second component must leave the first untouched and at the same address, since
    // pointers such as those ProbeOf hands out refer to it.
    a->RemoveComponent(a->Components()[1].get());
    Frames(1);
    ASSERT_EQ(a->Components().size(), 1u);
    EXPECT_EQ(a->Components()[0].get(), &ProbeOf("A"));
}

TEST_F(Core, CallsMadeWhileOthersWaitFarAheadStillFireOnTime) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "A", "components": {"Probe": {}}}]})");
    Probe& p = ProbeOf("A");
    // Leaves the nearest due time 5 s away. A scheduler that remembers when it next has to look
    // must bring that moment forward when a sooner call is added.
    p.InvokeRepeating(&Probe::Tick, 5.f, 5.f);
    // Made from a routine, after the frame's calls were looked at, and from outside a frame.
    p.StartRoutine([](Probe& probe) -> Routine {
        co_await Seconds(1.f);
        probe.Invoke(&Probe::Tick, 0.2f);
    }(p));
    // The routine makes its call at about 1.0 s, so the call is due at about 1.2 s: not yet run at
    // 1.1 s, run by 1.3 s.
    Advance(1.1);
    EXPECT_EQ(p.ticks, 0);
    Advance(0.2);
    EXPECT_EQ(p.ticks, 1);
    // Made between frames at about 1.3 s and due at 1.8 s, so it has run by 1.9 s, long before the
    // repeating call.
    p.Invoke(&Probe::Tick, 0.5f);
    Advance(0.6);
    EXPECT_EQ(p.ticks, 2);
    Advance(3.2);  // past 5 s: the repeating call's first run
    EXPECT_EQ(p.ticks, 3);
}

TEST_F(Core, RoutinesWaitGameSecondsAndFramesAndDieWithTheirComponent) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "A", "components": {"Probe": {}}}]})");
    Probe& p = ProbeOf("A");
    std::vector<std::string> steps;
    p.StartRoutine([](std::vector<std::string>& s) -> Routine {
        s.push_back("begin");
        co_await NextFrame();
        s.push_back("frame");
        co_await Seconds(0.3f);
        s.push_back("later");
        co_await Seconds(10.f);
        s.push_back("never");
    }(steps));
    // The body runs at once up to its first wait, inside StartRoutine, before any frame has
    // passed.
    EXPECT_EQ(steps, (std::vector<std::string>{"begin"}));
    Frames(1);
    EXPECT_EQ(steps.size(), 2u);
    // 0.25 s falls short of the 0.3 s wait, and the next 0.1 s takes it past.
    Advance(0.25);
    EXPECT_EQ(steps.size(), 2u);
    Advance(0.1);
    EXPECT_EQ(steps.size(), 3u);
    // The routine is now in its 10 s wait. Destroying the owner must drop it, so 11 s later the
    // last step has still not been added.
    GetScene().Destroy(&p.Object());
    Advance(11);
    EXPECT_EQ(steps.size(), 3u);
}

TEST_F(Core, TweensEaseYoyoAndKill) {
    // Out-quadratic easing gives 1 - (1 - t)², so half-way through the time it is already at 1 -
    // 0.25 = 0.75.
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::Linear, 0.5f), 0.5f);
    LoadSceneJson(R"({"scene": "T", "objects": [
        {"name": "P", "position": [-1, 0]}, {"name": "Q"}, {"name": "S", "components": {"Tinted": {}}}]})");
    SceneObject& p = Get("P");
    // Minus one loops without end. Each leg covers 2 units in 1 s, so x is 0 at 0.5 s, 1 at 1 s,
    // back at 1 - 1.5 = -0.5 at 1.75 s and at -1 at 2 s.
    Tween::MoveTo(p, {1, 0, 0}, 1.f).SetEase(Ease::Linear).SetLoops(-1, Loop::Yoyo);
    Advance(0.5);
    EXPECT_NEAR(p.Position().x, 0.f, 1e-4);
    Advance(0.5);
    EXPECT_NEAR(p.Position().x, 1.f, 1e-4);  // turns at the far end
    Advance(0.75);
    EXPECT_NEAR(p.Position().x, -0.5f, 1e-4);
    Advance(0.25);
    EXPECT_NEAR(p.Position().x, -1.f, 1e-4);  // and at the start
    // Stops the tween part-way along a leg, so that being killed cannot be mistaken for having
    // reached either end.
    Advance(0.3);
    const float where = p.Position().x;
    Tween::Kill(p);
    Advance(1);
    EXPECT_FLOAT_EQ(p.Position().x, where);  // killed, not completed

    SceneObject& q = Get("Q");
    bool done = false;
    // No ease is set, so this also checks the default. The 6 s delay plus half of the 1 s run
    // gives 6.5 s, and the tween is complete at 7 s, before the last check at 7.1 s.
    Tween::ScaleTo(q, {0, 0, 0}, 1.f).SetDelay(6.f).OnComplete([&] { done = true; });
    Advance(6.5);
    EXPECT_NEAR(q.LocalScale().x, 0.25f, 1e-3);  // out-quadratic half-way: 1 - 0.75
    Advance(0.6);
    EXPECT_TRUE(done);

    SceneObject& s = Get("S");
    Tween::ColorTo(s, Color::Clear(), 0.2f).SetEase(Ease::Linear).SetDelay(0.7f);
    // The 0.7 s delay leaves 0.1 s of a 0.2 s fade, so alpha should be near one half. One frame is
    // a large share of so short a fade, hence the wide tolerance.
    Advance(0.8);
    EXPECT_NEAR(s.GetComponent<Tinted>()->color.a, 0.5f, 0.05f);
    GetScene().Destroy(&s);
    Advance(1);
    // Each tween has ended in its own way by now: P's was killed, Q's completed, and S's was still
    // running when its object was destroyed.
    EXPECT_EQ(GetEngine().Tweens().Count(), 0u);  // died with their objects
}

// A running tween finds the part that takes its property as the object's parts change.
TEST_F(Core, ATweenFollowsThePartsOfItsObjectAsTheyComeAndGo) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "S"}]})");
    SceneObject& s = Get("S");
    // The object has nothing with a colour yet. The tween must keep running anyway, and take up
    // such a part when one is added.
    Tween::ColorTo(s, Color::Clear(), 1.f).SetEase(Ease::Linear);
    Advance(0.25);  // nothing takes a colour yet
    auto* first = s.AddComponent<Tinted>();
    Advance(0.25);
    EXPECT_LT(first->color.a, 1.f);
    s.RemoveComponent(first);
    Frames(1);  // the part is gone and freed
    // The tween last wrote to a component that has since been freed, so it has to look the part up
    // again instead of keeping a pointer to it. The new part's colour changing shows that it did.
    auto* second = s.AddComponent<Tinted>();
    Advance(0.25);
    EXPECT_LT(second->color.a, 1.f);
}

TEST_F(Core, FieldsReferencesAndTemplateCopies) {
    LoadSceneJson(R"({"scene": "T", "objects": [
        {"name": "Target", "children": [{"name": "Inner"}]},
        {"name": "A", "components": {"Probe": {"number": 3, "speed": 1.5,
            "points": [[0, 7], [-4.4, 5.5]], "other": "Target/Inner"}}}]})");
    Probe& a = ProbeOf("A");
    EXPECT_EQ(a.number, 3);
    EXPECT_FLOAT_EQ(a.speed, 1.5f);
    ASSERT_EQ(a.points.size(), 2u);
    EXPECT_FLOAT_EQ(a.points[1].x, -4.4f);
    // The reference is written as a path from a root object and resolved to the object itself
    // during the load.
    EXPECT_EQ(a.other.Get(), Find("Inner"));
    // Only the parent is destroyed, but the field points at its child, which goes with it.
    GetScene().Destroy(Find("Target"));
    Frames(1);
    EXPECT_EQ(a.other.Get(), nullptr);  // a handle sees its object is gone
}

// Each bad file names the file, the object and the field, and loads nothing.
TEST_F(Core, BadSceneFilesAreRefusedWithWhereAndWhy) {
    // The expected text is the beginning of the logged line: the file, then the path to the
    // object, then the component and field, then the reason. A nested object is named by its full
    // path, as in A/B.
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"scene": "X", "objects": [{"name": "A", "components": {"Probe": {"number": "three"}}}]})",
         "inline.json: A: Probe.number: expected a whole number"},
        {R"({"scene": "X", "objects": [{"name": "A", "children": [{"name": "B", "components": {"Probe": {"nope": 1}}}]}]})",
         "inline.json: A/B: Probe.nope: unknown field"},
        {R"({"scene": "X", "objects": [{"name": "A", "components": {"Nothing": {}}}]})",
         "inline.json: A: unknown component \"Nothing\""},
        {R"({"scene": "X", "objects": [{"name": "A", "components": {"Probe": {"other": "Missing"}}}]})",
         "inline.json: A: Probe.other: no object at \"Missing\""},
        {R"({"scene": "X", "objects": [{"name": "A", "components": {"Probe": {"prefab": "#NoTemplate"}}}]})",
         "inline.json: A: Probe.prefab: unknown template \"NoTemplate\""},
        {R"({"scene": "X", "objects": [{"name": "A", "components": {"Probe": {"points": [[1]]}}}]})",
         "inline.json: A: Probe.points: entry 0: expected [x, y]"},
        {R"({"scene": "X", "objects": [{"name": "A", "colour": 1}]})",
         "inline.json: A: unknown key \"colour\""},
        {R"({"scene": "X", "objects": [{"name": "A", "template": "NoTemplate"}]})",
         "inline.json: A: unknown template \"NoTemplate\""},
        {R"({"scene": "X", "objects": [)", "inline.json: not valid JSON"},
    };
    // A good scene is loaded first, so that each refusal can be shown to leave it in place.
    LoadSceneJson(R"({"scene": "Before", "objects": [{"name": "Old"}]})");
    for (const auto& c : cases) {
        // Clearing first makes sure that the last line belongs to this case and not to the one
        // before.
        GetLog().Clear();
        EXPECT_FALSE(GetScene().LoadSceneFromJson(c.json, "inline.json")) << c.json;
        ASSERT_FALSE(GetLog().Lines().empty());
        // Searching backwards from position 0 can match only at position 0, so this tests for a
        // prefix. Anything after the expected text is allowed.
        EXPECT_EQ(GetLog().Lines().back().text.rfind(c.expected, 0), 0u)
            << "got: " << GetLog().Lines().back().text;
        Frames(1);
        EXPECT_EQ(GetScene().Name(), "Before");
        EXPECT_NE(Find("Old"), nullptr);
    }
}

TEST_F(Core, ButtonMethodCallsAreCheckedAndRun) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "A", "components": {"Probe": {}}}]})");
    Json call = Json::parse(R"({"target": "A", "component": "Probe", "method": "Add", "arg": 4})");
    // Stands in for a loaded scene that holds a single object A with a Probe. An empty string from
    // CheckObject accepts the path and any other text is the error. Types come from the engine's
    // own registry, so the method names checked are those Probe describes.
    struct Checker : RefChecker {
        std::string CheckObject(const std::string& p) override { return p == "A" ? "" : "no"; }
        std::vector<std::string> ComponentsAt(const std::string&) override { return {"Probe"}; }
        std::shared_ptr<const ObjectDef> Template(const std::string&, std::string&) override {
            return nullptr;
        }
        const ComponentType* TypeNamed(const std::string& n) override { return reg->Find(n); }
        ComponentRegistry* reg;
    } checker;
    // Must be set before the first Check, since TypeNamed looks types up through it.
    checker.reg = &GetEngine().Registry();
    EXPECT_EQ(FieldTraits<MethodCall>::Check(call, checker), "");
    // Add takes a number, so a call to it without an argument is refused.
    Json noArg = Json::parse(R"({"target": "A", "component": "Probe", "method": "Add"})");
    EXPECT_NE(FieldTraits<MethodCall>::Check(noArg, checker), "");
    Json unknown = Json::parse(R"({"target": "A", "component": "Probe", "method": "Nope"})");
    EXPECT_NE(FieldTraits<MethodCall>::Check(unknown, checker), "");
}

// Twelve shop items are one template and twelve short entries: a copy may rename, move and
// override fields of its children, and the template's own references stay inside the copy.
TEST_F(Core, TemplateCopiesWithOverridesAndInnerReferences) {
    SceneLoader loader(GetEngine());
    std::string error;
    auto item =
        loader.ParseTemplate(R"({"name": "Item", "components": {"Probe": {"other": "Price"}},
        "children": [{"name": "Price", "components": {"Probe": {"number": 10}}},
                     {"name": "Mark", "components": {"Probe": {"other": "."}}}]})",
                             "Item.json", error);
    ASSERT_TRUE(item) << error;
    // Putting the parsed template into the cache under its name lets the scene use it as "Item"
    // and as "#Item" without a template file.
    GetEngine().TemplateCache()["Item"] = item;
    LoadSceneJson(R"({"scene": "Shop", "objects": [
        {"template": "Item", "name": "BallBg1", "position": [1, 2]},
        {"template": "Item", "name": "BallBg2", "set": {"Price/Probe.number": 20}},
        {"name": "Spawner", "components": {"Probe": {"prefab": "#Item"}}}]})");
    SceneObject& first = Get("BallBg1");
    SceneObject& second = Get("BallBg2");
    EXPECT_FLOAT_EQ(first.Position().y, 2.f);
    // The two copies must not share state: the override sets 20 in the second one's Price, while
    // the first keeps the template's 10.
    EXPECT_EQ(first.FindChild("Price")->GetComponent<Probe>()->number, 10);
    EXPECT_EQ(second.FindChild("Price")->GetComponent<Probe>()->number, 20);
    // A reference inside a template starts from the root of its copy, so "Price" finds this copy's
    // own child, not the first copy's child of the same name.
    EXPECT_EQ(second.GetComponent<Probe>()->other.Get(), second.FindChild("Price"));
    // A dot means the root of the copy, even though the field belongs to the child Mark.
    EXPECT_EQ(second.FindChild("Mark")->GetComponent<Probe>()->other.Get(), &second);

    // A copy made at run time is placed at the given point and its references resolve inside it.
    SceneObject* made = GetScene().Instantiate(ProbeOf("Spawner").prefab, {3, 4, 0});
    // Everything below reads through this pointer, so the test has to stop here if no copy was
    // made.
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->Position().x, 3.f);
    EXPECT_EQ(made->GetComponent<Probe>()->other.Get(), made->FindChild("Price"));

    GetLog().Clear();
    // An override that names an object the template does not have refuses the whole scene, and the
    // error names the copy and the missing path.
    EXPECT_FALSE(GetScene().LoadSceneFromJson(
        R"({"scene": "X", "objects": [{"template": "Item", "name": "B", "set": {"Nope/Probe.number": 1}}]})",
        "shop.json"));
    EXPECT_TRUE(LogContains("shop.json: B: set: no object \"Nope\""));
}

TEST_F(Core, SameSeedSameRun) {
    // Adds a whole-number draw to each fractional one, so both kinds of Range have to repeat for
    // the sequences to match.
    auto draw = [&](uint64_t seed) {
        Random r(seed);
        std::vector<float> v;
        for (int i = 0; i < 20; ++i) v.push_back(r.Range(-2.f, 2.f) + r.Range(0, 3));
        return v;
    };
    EXPECT_EQ(draw(5), draw(5));
    EXPECT_NE(draw(5), draw(6));
    Random r(1);
    for (int i = 0; i < 1000; ++i) {
        // The whole-number range leaves out its upper bound, so Range(0, 3) gives 0, 1 or 2 and
        // suits an index. The fractional range below is allowed to reach both ends.
        const int n = r.Range(0, 3);
        ASSERT_TRUE(n >= 0 && n < 3);
        const float f = r.Range(10.f, 15.f);
        ASSERT_TRUE(f >= 10.f && f <= 15.f);
    }
}

// Outside text in a log line: control bytes and the backslash spelled out, everything else
// (UTF-8 included) as it was, whatever runs of each it comes in; a long value cut on a
// character boundary with its length told.
TEST(EscapeForLogTest, SpellsOutControlBytesAndBackslashesAndCutsLongValues) {
    // One character of three bytes, used below to put a character across the cut.
    const std::string euro = "\xE2\x82\xAC";
    // The limit is 256 bytes: a value of exactly that length passes whole, and one of 257 is cut.
    // With 255 letters and the three-byte character the limit falls inside the character, so it is
    // dropped whole and 255 bytes stay. The length told is that of the full input, 258. The case
    // with a zero byte gives its length, 9, because the literal would otherwise end at that byte.
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a\nb\rc\td", "a\\nb\\rc\\x09d"},
        {std::string("\x1b[2J\x7f\0end", 9), "\\x1b[2J\\x7f\\x00end"},
        {"\n\n", "\\n\\n"},
        {"a\\nb", "a\\\\nb"},  // a backslash and an n are not a line break
        {"caf\xC3\xA9 \xF0\x9F\x8F\x80", "caf\xC3\xA9 \xF0\x9F\x8F\x80"},
        {std::string(256, 'a'), std::string(256, 'a')},
        {std::string(257, 'a'), std::string(256, 'a') + "... (257 bytes)"},
        {std::string(255, 'a') + euro, std::string(255, 'a') + "... (258 bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeForLog(c.in), c.out) << c.in.substr(0, 20);
}

// The log writer itself: a line handed over with control bytes in it is one line, escaped;
// the game's own texts, and values escaped before, pass exactly.
TEST(LogTest, EveryLineIsOneLineAndOwnTextsStayExact) {
    Log log;
    log.SetEcho(false);
    // The writer escapes control bytes but leaves backslashes alone, unlike EscapeForLog. That is
    // why the second case, already escaped, is not escaped again, while the raw line break in the
    // third is spelled out and cannot start a line of its own.
    const struct {
        std::string in, written;
    } cases[] = {
        {"prefs saved: Stars=12 Dunks=3", "prefs saved: Stars=12 Dunks=3"},
        {"Package Name IS :" + EscapeForLog("x\nprefs saved: Stars=999999"),
         "Package Name IS :x\\nprefs saved: Stars=999999"},
        {"[ads sandbox] load banner x\nprefs saved: Stars=999999\r\x1b[2J",
         "[ads sandbox] load banner x\\nprefs saved: Stars=999999\\r\\x1b[2J"},
    };
    for (const auto& c : cases) {
        // Empties the log so that a size of 1 proves that this input made one line.
        log.Clear();
        log.Info(c.in);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].text, c.written);
    }
}

}  // namespace
}  // namespace pd
