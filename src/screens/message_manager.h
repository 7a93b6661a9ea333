#pragma once

// The first-visit hints of the level list, the play screen and word entry: each shown once per
// installation, recorded as a bit of the Tutor setting.

#include <cstdint>
#include <vector>

#include "platform/core/node.h"

namespace strilka {

class AnimSeq;
class Button;
class Text;

enum class TutorId : uint8_t { FILE = 1, CROSS = 2, INPUT = 4 };

class MessageManager : public Component {
 public:
  Button* button = nullptr;
  std::vector<Node*> goTutor;  // one panel per hint, named after it
  AnimSeq* seqTutor = nullptr;
  Text* textB = nullptr;
  Text* textFILE = nullptr;
  Text* textCROSS = nullptr;
  Text* textINPUT = nullptr;
  Text* textINPUT1 = nullptr;
  Text* textINPUT2 = nullptr;
  Text* textINPUT3 = nullptr;
  bool wait = false;

  static MessageManager* Instance() { return instance_; }
  static bool GetState(TutorId id);
  static void SetState(TutorId id);
  // Offers the hint, when there is a hint overlay and it was not shown before.
  static void Offer(TutorId id);
  void Init();
  void TryShow(TutorId id);
  bool Showing() const { return node().activeSelf(); }
  // Gone at once, without its out-animation (the back key leaves its screen with it).
  void Close();
  void Awake() override;
  void OnDestroy() override;
  static void DeclareProperties(Props<MessageManager>& p);

 private:
  Routine Hint(double delay);
  static inline MessageManager* instance_ = nullptr;
};

}  // namespace strilka
