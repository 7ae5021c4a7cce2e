// EnableObject: forces `obj` on when its own object is first created (an object
// the scene keeps inactive while it is edited, shown whenever the scene runs).
#pragma once

#include "engine/object.h"

namespace sd {

class EnableObject : public Component {
 public:
  Ref<GameObject> obj;

  void onCreate() override;
};

}  // namespace sd
