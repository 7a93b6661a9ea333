#pragma once

// A crossword laid out on the play screen's board, offscreen: for rendering and describing files.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/board.h"
#include "gameplay/cell_q.h"
#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/fonts.h"
#include "platform/core/painter.h"
#include "platform/core/scene_file.h"

namespace strilka::cli {

class BoardView {
 public:
  // With `pixels`, the software renderer and the real fonts; otherwise a recording painter.
  BoardView(Vec2 size, bool pixels);
  // Inside a program that runs an engine of its own (the studio's preview): the program's stage theme,
  // preferences and component kinds serve, as a second set would fight over them; always pixels.
  // `spriteFolders`: the program's own.
  BoardView(Vec2 size, const std::string& assets, std::vector<std::string> spriteFolders);
  ~BoardView();

  // Lays the crossword out as the play screen does. `stage` picks the colour theme.
  void Show(const Crossword& crossword, const std::map<std::string, Picture>& pictures, int stage,
            bool solved);
  // The same layout with a given cell side and spacing (for describing a file).
  void ShowWithCell(const Crossword& crossword, const std::map<std::string, Picture>& pictures, float cell,
                    float spacing);
  png::Image Screenshot();
  // Show, then Screenshot; the stage theme in force before is put back.
  png::Image Render(const Crossword& crossword, const std::map<std::string, Picture>& pictures, int stage,
                    bool solved);
  Board& board() { return *board_; }
  Vec2 Size() const { return size_; }

 private:
  void Start(const std::string& assets, std::vector<std::string> spriteFolders, const std::string& scene);
  void Frames(int n);
  bool hosted_ = false;
  Vec2 size_;
  ManualClock clock_;
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<FontService> fonts_;
  std::unique_ptr<SpriteLibrary> sprites_;
  std::unique_ptr<SceneLibrary> library_;
  std::unique_ptr<Engine> engine_;
  Board* board_ = nullptr;
  std::unique_ptr<BoardLetters> letters_;
};

}  // namespace strilka::cli
