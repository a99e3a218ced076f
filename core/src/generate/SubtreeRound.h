#pragma once

struct DerivationRun;
class ShapeTree;

// Whether the tree's queue is to be derived as whole subtrees, once no single run is out: it is
// wide (a wave of single runs would keep only a few workers busy and the driving thread merging),
// and the rules do not read shape ids, which the shapes of a round get only with the
// final numbering. Never without workers or with the finished-run test seam.
bool subtreeRoundFits(const ShapeTree& tree, const DerivationRun& run);

// Derives everything the tree's queue leads to as subtrees on the workers and the driving
// thread. The queue is cut into contiguous pieces; each thread takes the next piece, derives it
// first in first out with its own machine and keeps what the runs produce in the piece; a thread
// left without a piece takes the back half of the longest queue of another as a piece of its own,
// so that one large subtree is spread over every thread. The pieces are then taken into the tree
// in order. The structure and content of the tree do not depend on the cut: a shape's run depends
// only on the shape, children keep their creation order, and ids, leaf order and occluder order
// come from the final numbering. Limits as with single runs, the width counted over all pieces
// together; abort is set when one was passed. A failure of one piece passes on once every piece
// is back.
void deriveSubtreeRound(ShapeTree& tree, DerivationRun& run, bool& abort);
