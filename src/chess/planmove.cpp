/*
 * Reads and range-checks one game-plan move.
 */
#include "chess/planmove.h"

#include "chess/object3d.h"

bool PlanMove::IsOnBoard() const
{
    return C3DObject::IsOnBoard(fromRow, fromColumn) && C3DObject::IsOnBoard(toRow, toColumn);
}

int ReadPlanMove(std::FILE* plan, PlanMove& move)
{
    // The first %c skips no white space, while the space before the second %c does.
    return std::fscanf(plan, "%c%i %c%i", &move.fromColumn, &move.fromRow, &move.toColumn, &move.toRow);
}
