#pragma once
// A window of the disc catalogue.
class frmdisco;
