/*
 * Which program an engine piece serves. The desktop companion builds a few
 * pieces in a form of their own (its configuration, resource cache, motion
 * library and cameras); each takes the form when it is made.
 */
#pragma once

enum class EngineForm { kGame, kCompanion };
