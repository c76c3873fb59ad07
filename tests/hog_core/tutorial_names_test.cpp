// The names a tutorial step derives from its own: the target, the prefix and
// the last part that name its text, icon, layout and pointer animation.
#include <gtest/gtest.h>

#include <string>

#include "hog_fixture.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCTutorialComponent.h"
#include "krhogcore/src/krCHogComponentFactory.h"
#include "krhogcore/src/krCHogEntityFactory.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"

namespace {

// Builds tutorial steps from file names through the entity factory, which the set-up creates after
// the message dispatcher and the component factory, and checks how stepNamesGet splits each step's
// name.
struct TutorialNames : hogtest::HogCore {
  void SetUp() override {
    HogCore::SetUp();
    krCHogMessageDispatcher::create();
    krCHogComponentFactory::create();
    krCHogEntityFactory::create();
  }
};

TEST_F(TutorialNames, AStepNamesItsTargetPrefixAndLastPart) {
  struct Case {
    const char* entity;
    const char* r;
    const char* p;
    const char* l;
  };
  // The extension is dropped and TUT- split off as p, leaving r. The part l starts after the first
  // hyphen of r, so PRE-hammer-nail-crate keeps its later hyphens, and SUB1, with no hyphen, is
  // its own l.
  const Case cases[] = {
      {"TUT-HDN-key.png", "HDN-key", "TUT-", "key"},
      {"TUT-SUB1.png", "SUB1", "TUT-", "SUB1"},
      {"TUT-PRE-hammer-nail-crate.png", "PRE-hammer-nail-crate", "TUT-", "hammer-nail-crate"},
      {"TUT-INS-hammer.png", "INS-hammer", "TUT-", "hammer"},
  };
  for (const Case& c : cases) {
    krCEntity* step = krCHogEntityFactory::instanceGet()->entityConstruct(krStr(c.entity));
    ASSERT_NE(step, nullptr) << c.entity;
    // The name alone decides that the entity gets this component.
    EXPECT_NE(step->componentGet(krNIds::krCTutorialComponent), nullptr) << c.entity;
    const krCTutorialSequencerComponent::StepNames names = krCTutorialSequencerComponent::stepNamesGet(step);
    EXPECT_EQ(std::string(names.r.c_str()), c.r) << c.entity;
    EXPECT_EQ(std::string(names.p.c_str()), c.p) << c.entity;
    EXPECT_EQ(std::string(names.l.c_str()), c.l) << c.entity;
    // The constructed entity belongs to the caller.
    delete step;
  }
}

}  // namespace
