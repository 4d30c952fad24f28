// world_dump.hpp: every value of a world written out as text, for tests that compare two
// worlds (or one world at two moments) field by field: the settings, every registry slot up to
// its array's length, every field of every record reached (each record once, named by the
// order it was first reached, so two worlds with the same layout dump alike), the lists, the
// cells with their particles and array lengths, and each particle's cell. Floats as bits.
#pragma once

#include <bit>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <kelvara/kelvara.hpp>

namespace kelvara::testing {

// Turns a world into text by walking from its settings and registries to the records they refer
// to. Writing a reference gives the record a number and queues its fields; drain() then writes the
// queued records, which may queue others, until none are left. Numbering, queue and output are
// shared by the whole walk, so the order of the calls decides the names in the text.
class WorldDump {
public:
    // Only a reference is kept: the world must outlive this object and stay unchanged while text()
    // runs.
    explicit WorldDump(const World& w) : w_(w) {}

    // Call it once per object. Neither the output nor the name maps are reset, so a second call
    // would append to the first text and leave out the fields of records already named. dumpWorld
    // builds a fresh object each time.
    std::string text()
    {
        const World& w = w_;
        out_ << "world " << w.boundleft << ' ' << w.boundtop << ' ' << w.boundright << ' ' << w.boundbottom << ' ';
        for (const float f : {w.gravityx, w.gravityy, w.damping, w.collisionstiffness, w.camx, w.camy, w.zoomx, w.zoomy,
                              w.zoomcenterx, w.zoomcentery, w.intersectx, w.intersecty, w.intersectua, w.intersectub}) {
            bits(f);
        }
        out_ << w.iterations << ' ' << w.threads << ' ' << w.reportevents << ' ' << w.maxsize << ' ' << w.debugmode
             << " grid " << w.gridsize << ' ' << w.gridcolumns << ' ' << w.gridrows << ' ' << w.gridactive << '\n';
        registry("verlets", w.verlets, w.verletcount);
        registry("constraints", w.constraints, w.constraintcount);
        registry("solidconstraints", w.solidconstraints, w.solidcount);
        registry("polysegs", w.polysegs, w.polysegcount);
        registry("collisionareas", w.collisionareas, w.collisionareacount);
        registry("ccollisions", w.ccollisions, w.ccollisioncount);
        registry("vcollisions", w.vcollisions, w.vcollisioncount);
        registry("flconstraints", w.flconstraints, w.flconstraintcount);
        // -1 stands where no count is passed, so three slots read "idexclusions -1/3:".
        registry("idexclusions", w.idexclusions, -1);
        registry("idalls", w.idalls, -1);
        registry("flproperties", w.flproperties, -1);
        registry("flreactions", w.flreactions, -1);
        registry("physicsimages", w.physicsimages, -1);
        // The cells come after the particles, whose fields already name the cell they are in. So
        // g0 is the cell of the first particle written that has one, not necessarily the first in
        // w.grids; cells no particle led to are numbered here.
        out_ << "grids " << w.grids.size() << ':';
        for (const Ref<Grid>& g : w.grids) {
            out_ << ' ' << cellName(g.get());
        }
        out_ << '\n';
        drain();
        return out_.str();
    }

private:
    // The bit pattern tells apart values that decimal text could round together, and 0.0 from
    // -0.0: 1.0f is written as 3f800000. The stream goes back to decimal because integers follow
    // on it.
    void bits(float f) { out_ << std::hex << std::bit_cast<std::uint32_t>(f) << std::dec << ' '; }

    template <class T>
    void registry(const char* name, const std::vector<Ref<T>>& slots, int count)
    {
        // The loop covers the slots, not the count, so entries left beyond the count show up as
        // well, and an empty slot is written as "-".
        out_ << name << ' ' << count << '/' << slots.size() << ':';
        for (const Ref<T>& r : slots) {
            out_ << ' ' << nameOf(r.get());
        }
        out_ << '\n';
        drain();
    }

    // Records get a name when first met; their fields are written once the line is done.
    template <class T>
    std::string nameOf(const T* r)
    {
        if (r == nullptr) {
            return "-";
        }
        auto& names = namesFor(r);
        // The size is taken before the insertion, so numbers start at 0. A record already in the
        // map keeps its number, which also ends cycles such as particle to cell and back to
        // particle.
        const auto [it, fresh] = names.try_emplace(r, static_cast<int>(names.size()));
        if (fresh) {
            // Queued rather than written here, since the caller is in the middle of a line. The
            // static type of r picks the fields overload that will run.
            pending_.push_back([this, r, n = it->second] { fields(*r, n); });
        }
        return prefix(r) + std::to_string(it->second);
    }

    std::string cellName(const Grid* g)
    {
        if (g == nullptr) {
            return "-";
        }
        const auto [it, fresh] = cells_.try_emplace(g, static_cast<int>(cells_.size()));
        if (fresh) {
            pending_.push_back([this, g, n = it->second] { fields(*g, n); });
        }
        return "g" + std::to_string(it->second);
    }

    void drain()
    {
        // Each call may add to the queue, so the loop runs until it is empty instead of over a
        // fixed number. Records come out in the order they were first named.
        while (!pending_.empty()) {
            auto next = std::move(pending_.front());
            pending_.pop_front();
            next();
        }
    }

    std::map<const void*, int>& namesFor(const Verlet*) { return verlets_; }
    std::map<const void*, int>& namesFor(const Constraint*) { return constraints_; }
    // Overload resolution prefers the two plain functions above, so particles and constraints are
    // numbered on their own. The other record types share one sequence: after two segments r0 and
    // r1, the first collision area is r2, and its field line starts with "area2".
    template <class T>
    std::map<const void*, int>& namesFor(const T*)
    {
        return others_;
    }
    static std::string prefix(const Verlet*) { return "v"; }
    static std::string prefix(const Constraint*) { return "c"; }
    template <class T>
    static std::string prefix(const T*)
    {
        return "r";
    }

    void fields(const Verlet& v, int n)
    {
        out_ << "v" << n << ' ';
        for (const float f :
             {v.X,     v.Y,      v.OX,      v.OY, v.NX, v.NY,    v.Siz,  v.mass, v.fricap, v.friccr,  v.flrad,
              v.fllen, v.flflex, v.flflexi, v.VX, v.VY, v.angle, v.alph, v.sclx, v.scly,   v.fricacx, v.fricacy}) {
            bits(f);
        }
        for (const int i : {v.index, v.active, v.ghost, v.done, v.ID, v.deleted, v.Collided, v.fluid, v.ppolyseg,
                            v.flid, v.ncnt, v.r, v.g, v.b, v.blendmode, v.hidden}) {
            out_ << i << ' ';
        }
        out_ << "img " << imageName(v.image.get()) << " name '" << v.name << "' GD " << cellName(v.GD) << '\n';
    }

    void fields(const Constraint& c, int n)
    {
        // Naming has a side effect, so order matters: since C++17 the operands of << are evaluated
        // left to right, and v1 gets its number before v2.
        out_ << "c" << n << ' ' << nameOf(c.v1.get()) << ' ' << nameOf(c.v2.get()) << ' ';
        for (const float f : {c.Length, c.Elasticity, c.breakpoint}) {
            bits(f);
        }
        out_ << c.setremove << ' ' << c.index << ' ' << c.caindex << ' ' << c.solid << ' ' << c.hidden << '\n';
    }

    void fields(const Polyseg& s, int n)
    {
        out_ << "seg" << n << ' ';
        for (const float f : {s.X1, s.Y1, s.X2, s.Y2, s.Friction}) {
            bits(f);
        }
        out_ << s.flipped << ' ' << s.ID << ' ' << s.index << ' ' << nameOf(s.v1.get()) << ' ' << nameOf(s.v2.get())
             << '\n';
    }

    void fields(const CollisionArea& a, int n)
    {
        out_ << "area" << n << ' ' << a.typ << ' ';
        for (const float f : {a.x, a.y, a.radius, a.xlen, a.ylen}) {
            bits(f);
        }
        out_ << a.ID << ' ' << a.index << '\n';
    }

    void fields(const ccollide& c, int n)
    {
        out_ << "wall" << n << ' ' << nameOf(c.c.get()) << ' ' << nameOf(c.v.get()) << ' ';
        for (const float f :
             {c.cv1x, c.cv1y, c.cv2x, c.cv2y, c.vx, c.vy, c.ocv1x, c.ocv1y, c.ocv2x, c.ocv2y, c.ovx, c.ovy}) {
            bits(f);
        }
        out_ << '\n';
    }

    void fields(const vcollision& m, int n)
    {
        out_ << "move" << n << ' ' << m.index << ' ' << m.vindex << ' ' << nameOf(m.vptr.get()) << ' ';
        for (const float f : {m.x, m.y, m.ox, m.oy}) {
            bits(f);
        }
        out_ << '\n';
    }

    void fields(const flconstraint& l, int n)
    {
        out_ << "link" << n << ' ' << l.index << ' ' << l.v1v2flag << ' ' << nameOf(l.v1.get()) << ' '
             << nameOf(l.v2.get()) << ' ';
        for (const float f : {l.length, l.elasticity, l.elasticityi, l.mass}) {
            bits(f);
        }
        out_ << '\n';
    }

    void fields(const IDexc& e, int n) { out_ << "exc" << n << ' ' << e.id1 << ' ' << e.id2 << '\n'; }
    void fields(const IDALL& e, int n) { out_ << "idall" << n << ' ' << e.ID << '\n'; }

    void fields(const FLProperty& p, int n)
    {
        out_ << "prop" << n << ' ';
        for (const float f : {p.frad, p.flen, p.fflex, p.fflexi}) {
            bits(f);
        }
        out_ << p.flid1 << ' ' << p.flid2 << '\n';
    }

    void fields(const FLReaction& r, int n)
    {
        // The two copies may be in no registry. Naming them here is enough to have their fields
        // written too; a null one becomes "-".
        out_ << "react" << n << ' ' << r.v1id << ' ' << r.v2id << ' ' << r.v1delt << ' ' << r.v2delt << ' '
             << nameOf(r.v1cpy.get()) << ' ' << nameOf(r.v2cpy.get()) << '\n';
    }

    void fields(const PhysicsImage& p, int n)
    {
        out_ << "pimg" << n << ' ' << nameOf(p.c.get()) << ' ' << imageName(p.image.get()) << ' ';
        for (const float f : {p.rotationoffset, p.alph, p.sclx, p.scly}) {
            bits(f);
        }
        out_ << p.r << ' ' << p.g << ' ' << p.b << ' ' << p.blendmode << '\n';
    }

    void fields(const Grid& g, int n)
    {
        out_ << "g" << n << ' ' << g.x << ' ' << g.y << ' ' << g.VIGcount << '/' << g.VIG.size() << ':';
        // Only the first VIGcount entries count as the cell's particles, so what lies behind them
        // is not written. The second test keeps the index inside the array should the count exceed
        // it; the line's "count/size" still shows that.
        for (int i = 0; i < g.VIGcount && i < static_cast<int>(g.VIG.size()); ++i) {
            out_ << ' ' << nameOf(g.VIG[static_cast<std::size_t>(i)]);
        }
        out_ << '\n';
    }

    std::string imageName(const Image* image)
    {
        if (image == nullptr) {
            return "-";
        }
        // Images are compared by identity only: nothing is queued, so a difference in size or
        // pixels does not appear in the dump.
        const auto [it, fresh] = images_.try_emplace(image, static_cast<int>(images_.size()));
        return "i" + std::to_string(it->second);
    }

    const World& w_;
    std::ostringstream out_;
    // The keys are addresses, but only the numbers reach the text, so worlds at different places
    // in memory can still dump alike.
    std::map<const void*, int> verlets_;
    std::map<const void*, int> constraints_;
    std::map<const void*, int> others_;
    std::map<const Grid*, int> cells_;
    std::map<const Image*, int> images_;
    // The queued calls hold `this` and raw record pointers, and are all run before text() returns.
    std::deque<std::function<void()>> pending_;
};

/// Every value of `w`, as text.
inline std::string dumpWorld(const World& w) { return WorldDump(w).text(); }

/// The first line where two dumps differ, both ways, for a test's message ("" when equal).
inline std::string firstDifference(const std::string& a, const std::string& b)
{
    std::istringstream inA(a);
    std::istringstream inB(b);
    std::string lineA;
    std::string lineB;
    for (int line = 1;; ++line) {
        // Both streams are read before either result is looked at, which keeps them on the same
        // line number.
        const bool moreA = static_cast<bool>(std::getline(inA, lineA));
        const bool moreB = static_cast<bool>(std::getline(inB, lineB));
        // Texts that differ only in a final line break count as equal, because getline yields the
        // same lines for both.
        if (!moreA && !moreB) {
            return "";
        }
        if (!moreA || !moreB || lineA != lineB) {
            return "line " + std::to_string(line) + ":\n  " + (moreA ? lineA : "(end)") + "\n  " +
                   (moreB ? lineB : "(end)");
        }
    }
}

}  // namespace kelvara::testing
