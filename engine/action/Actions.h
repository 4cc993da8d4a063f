#pragma once
// Every action kind of the engine in one include, for scene code.

#include "engine/action/Action.h"
#include "engine/action/ActionContainers.h"
#include "engine/action/ActionEase.h"
#include "engine/action/ActionInstants.h"
#include "engine/action/ActionIntervals.h"
