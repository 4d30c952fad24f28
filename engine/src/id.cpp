// id.cpp: collision-ID rule records and their two lists.
#include <kelvara/id.hpp>

#include "core/registry.hpp"

namespace kelvara {

Ref<IDexc> IDexc::Create(int id1, int id2)
{
    auto e = std::make_shared<IDexc>();
    e->id1 = id1;
    e->id2 = id2;
    world().idexclusions.push_back(e);
    return e;
}

// Drops the list's reference (the first entry naming this record); a record that is not
// listed changes nothing.
int IDexc::remove()
{
    const Ref<IDexc> self = detail::listErase(world().idexclusions, this);
    return 0;
}

Ref<IDALL> IDALL::Create(int id)
{
    auto rule = std::make_shared<IDALL>();
    rule->ID = id;
    world().idalls.push_back(rule);
    return rule;
}

Ref<IDexc> AddIDExclusion(int id1, int id2) { return IDexc::Create(id1, id2); }

Ref<IDALL> AddIDALL(int id) { return IDALL::Create(id); }

}  // namespace kelvara
