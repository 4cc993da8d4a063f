#pragma once
// The jigsaw activity: a picture cut into nine pieces (3 x 3) that the child
// drags from a scrolling tray on the left onto the board on the right. The
// picture itself lies on the board as the guide; every piece is cut from its
// texture at run time: a piece-shaped face sprite with, behind it, a clipping
// node whose stencil is the piece's mask and whose content is the picture,
// offset so the piece shows what lies under its home.
//
// A piece snaps home as soon as the finger brings it within 30 points of its
// home on both axes; let go anywhere else (or with the touch cancelled) it
// flies back into the tray at 5000 points a second. The tray loses a row per
// placed piece; after the ninth the pieces and the picture fade out and the
// common end sequence runs.

#include <array>
#include <vector>

#include "Classes/layers/GameFormatLayer.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/TableView.h"

namespace engine {
class Touch;
}

class Jigsaw_PuzzleLayer : public GameFormatLayer,
                           public engine::TableViewDataSource,
                           public engine::TableViewDelegate {
public:
    static constexpr int kPieces = 9;
    /// Tag of the picture on the board.
    static constexpr int kPictureTag = 999;
    /// Half the side of the square around a home inside which a dragged piece snaps.
    static constexpr float kSnapDistance = 30;
    /// Speed of a piece flying back into the tray, in points a second.
    static constexpr float kReturnSpeed = 5000;
    /// Height of a tray row.
    static constexpr float kRowHeight = 140;

    /// The puzzle on the board bg (anchored at its lower left corner) with the picture cut into the pieces;
    /// null when the picture or the piece sheet cannot be used.
    static Jigsaw_PuzzleLayer* create(engine::Sprite* bg, engine::Sprite* picture);
    bool initWithInfo(engine::Sprite* bg, engine::Sprite* picture);
    const char* getTypeName() const override { return "Jigsaw_PuzzleLayer"; }

    /// One step of the drag at touchPoint: 0 touch begins, 1 moves, 2 ends.
    void playGame(int type);
    /// The end of the activity (only no = 0): pieces and picture fade out, then the end sequence.
    void callBackWithNo(int no);

    // The tray's data source and delegate.
    engine::Size cellSizeForTable(engine::TableView* table) override { return cellSize; }
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(engine::TableView* table) override { return ssize_t(trayPieces.size()); }
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override {}
    void scrollViewDidScroll(engine::ScrollView* view) override {}
    void scrollViewDidZoom(engine::ScrollView* view) override {}

    /// Tray index of the piece being dragged, -1 when none.
    int getSelectIndex() const { return selectIndex; }
    /// Home of piece k in layer coordinates.
    const engine::Vec2& getPiecePoint(int k) const { return piecePoints[size_t(k)]; }
    engine::Sprite* getBoardPiece(int k) const { return boardPieces[size_t(k)].get(); }
    /// The pieces still in the tray, in tray order (each one's tag is its piece number k).
    const std::vector<engine::RefPtr<engine::Sprite>>& getTrayPieces() const { return trayPieces; }
    engine::TableView* getTableView() const { return tableView; }
    const engine::Size& getCellSize() const { return cellSize; }

private:
    bool makeBg(engine::Sprite* bg, engine::Sprite* picture);
    /// Piece N (1..9) as a face with the picture clipped behind it, cut at home.
    engine::Sprite* makePiece(int n, engine::Sprite* picture, const engine::Vec2& home);
    void makeTray();
    void pick(int i);
    void place(int k);
    void sendBack(int k);

    engine::Vec2 touchPoint;
    int selectIndex = -1;
    std::array<engine::Vec2, kPieces> piecePoints;
    engine::Vec2 pickPoint;
    std::vector<engine::RefPtr<engine::Sprite>> boardPieces;
    std::vector<engine::RefPtr<engine::Sprite>> trayPieces;
    engine::TableView* tableView = nullptr;  // a child of the layer
    engine::Size cellSize;
};
