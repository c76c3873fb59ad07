/*
 * Maps an item's name to the components it is built from. The registration step fills two tables
 * keyed by prefix: the plans, kept by the base class, and a smaller one naming the class that
 * marks a prefix's items. Construction cuts the name to its base, picks a prefix by scanning the
 * plans, then attaches that plan's components. The scan and the construction both read the plans,
 * so these must be registered before the first item is built.
 */
#include "krhogcore/src/krCHogEntityFactory.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krCTaskComponent.h"
#include "krhogcore/components/krPickableMarkers.h"

namespace {
// The plan of every name without a known prefix.
const char kPlainPicturePrefix[] = "MASK-";
}  // namespace

void krCHogEntityFactory::create() {
  if (instanceExists()) {
    krReport("krCHogEntityFactory::create", "Already created krCHogEntityFactory.\n");
    krCEntityFactory::destroy();
  }
  install(new krCHogEntityFactory());
}

krCHogEntityFactory* krCHogEntityFactory::instanceGet() {
  // The cast gives null for a factory of another class, so that case and a missing factory end in
  // the same report.
  auto* factory = dynamic_cast<krCHogEntityFactory*>(instanceExists() ? krCEntityFactory::instanceGet() : nullptr);
  if (!factory) krReport("krCHogEntityFactory::instanceGet", "Not created.\n");
  return factory;
}

krCHogEntityFactory::~krCHogEntityFactory() { mIdentifiers.clear(); }

// A prefix whose items must be recognised by class needs two entries, a plan and an identifier.
// With the plan alone its items are still built, but entityIdentifierIdGet reports the prefix and
// returns null, as it does for "HOT-" or "INS-".
void krCHogEntityFactory::constructionPlansRegisterDo() {
  krCEntityFactory::constructionPlansRegisterDo();
  namespace id = krNIds;
  const krCUniqueId sprite = id::krCSpriteComponent;
  const krCUniqueId tappable = id::krCTappableCollectableComponent;

  planRegister("Background", {id::krCSubSceneComponent, id::krCSubSceneViewComponent, id::krCSubSceneExitComponent, sprite});
  planRegister(kPlainPicturePrefix, {sprite});
  planRegister("PCK-", {sprite, tappable, id::krCRandomPickableComponent});
  // The leading :: picks the component class, not the id of the same name in krNIds. Keeping the
  // pointer is sound because type_info objects last until the program ends.
  mIdentifiers["PCK-"] = &typeid(::krCRandomPickableComponent);
  planRegister("HDN-", {sprite, tappable, id::krCHiddenPickableComponent});
  mIdentifiers["HDN-"] = &typeid(::krCHiddenPickableComponent);
  planRegister("REQ-", {sprite, tappable, id::krCRequiredPickableComponent});
  mIdentifiers["REQ-"] = &typeid(::krCRequiredPickableComponent);
  planRegister("ANM-", {id::krCAnimatingSpriteComponent});
  planRegister("PAR-", {id::krCParticleEmitterComponent});
  planRegister("HOT-", {sprite, tappable, id::krCHotComponent});
  planRegister("SUB", {sprite, id::krCSubSceneNavigateComponent});
  planRegister("NAV", {sprite, id::krCNavigateComponent});
  planRegister("NAVP", {sprite, id::krCNavigateComponent});
  planRegister("INS-", {sprite, id::krCDraggableKeyComponent});
  planRegister("PRE-", {sprite, id::krCLockComponent});
  // Task items are marked by their task component, which joins the
  // identifiers with its class.
  planRegister("TSK-", {id::krCTaskComponent});
  mIdentifiers["TSK-"] = &typeid(::krCTaskComponent);
  planRegister("BNS-", {sprite, tappable, id::krCBonusComponent});
  mIdentifiers["BNS-"] = &typeid(::krCBonusComponent);
  planRegister("BNSL-", {sprite, tappable, id::krCBonusListComponent});
  mIdentifiers["BNSL-"] = &typeid(::krCBonusListComponent);
  planRegister("BSL-", {sprite, tappable, id::krCBonusSilhouetteComponent});
  mIdentifiers["BSL-"] = &typeid(::krCBonusSilhouetteComponent);
  planRegister("JIG-", {sprite, id::krCJigsawMinigameComponent});
  planRegister("ROT-", {sprite, id::krCRotateMinigameComponent});
  planRegister("FLP-", {sprite, id::krCFlipsawMinigameComponent});
  planRegister("PRS-", {sprite, id::krCPairsMinigameComponent});
  planRegister("JTD-", {sprite, id::krCJoinTheDotsMinigameComponent});
  planRegister("DIF-", {sprite, id::krCSpotTheDiffMinigameComponent, id::krCAnimatingSpriteComponent});
  planRegister("SLD-", {sprite, id::krCSlidasquareMinigameComponent});
  planRegister("TUT", {sprite, id::krCTutorialComponent});
}

// The match is case-sensitive and a name shorter than a prefix never matches it: "PC" fails
// against "PCK-" and falls through to "MASK-".
krStr krCHogEntityFactory::entityPrefixGet(const krStr& name) {
  // In byte order a prefix comes before every longer one it begins ("NAV"
  // before "NAVP", whose plan is the same); "BNS-" does not begin "BNSL-".
  for (const auto& plan : plansGet())
    if (name.compare(0, plan.first.size(), plan.first) == 0) return plan.first;
  return krStr(kPlainPicturePrefix);
}

krCEntity* krCHogEntityFactory::entityConstruct(const krStr& name) {
  const krStr prefix = entityPrefixGet(krCNameComponent::baseNameFromEntityName(name));
  const auto plan = plansGet().find(prefix);
  // The prefix is either a registered key or "MASK-", so this is reached only when the "MASK-"
  // plan is not registered.
  if (plan == plansGet().end()) return nullptr;
  auto* entity = new krCEntity(name);
  entity->componentAdd(krNIds::krCNameComponent);
  for (const krCUniqueId& type : plan->second) entity->componentAdd(type);
  // Activation comes last, once the name component and the whole plan are attached.
  entity->hierarchyActivate();
  return entity;
}

const std::type_info* krCHogEntityFactory::entityIdentifierIdGet(const krStr& prefix) const {
  // The lookup is exact, so it takes a prefix as entityPrefixGet returns it, not an item's name:
  // "PCK-" is found, "PCK-lamp" is not.
  const auto found = mIdentifiers.find(prefix);
  if (found == mIdentifiers.end()) {
    krReport("krCHogEntityFactory::entityIdentifierIdGet",
             "An identifier id for entities of type %s has not been registered.\n", prefix.c_str());
    return nullptr;
  }
  return found->second;
}
