// id.cpp: collision-ID rule records and their two lists.
#include <kelvara/id.hpp>

#include <algorithm>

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
    std::vector<Ref<IDexc>>& list = world().idexclusions;
    const auto it = std::find_if(list.begin(), list.end(), [this](const Ref<IDexc>& e) { return e.get() == this; });
    if (it != list.end()) {
        const Ref<IDexc> self = *it;  // the list may hold the only reference
        list.erase(it);
    }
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
