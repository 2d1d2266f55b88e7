#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// Bytes made in numbered blocks on several threads and handed on in the order of the blocks,
// each as soon as it and every block before it are made: a writer of a large file keeps the
// disk busy while the rest is still being built, and holds only a few blocks at once, never
// the whole file.
//
// The calling thread hands the blocks on (so consume may write to a stream that is not
// shared, or show progress); the others build, as many as could start. With one thread, or
// when no other could start, the calling thread builds and hands on each block in turn.
// Whatever build or consume raises ends the run: blocks after the first that failed are
// never handed on, and the failure of the lowest block (or of consume) is raised from Run.
namespace BlockPipeline {

// Fills bytes (which come empty, with the capacity of an earlier block) with block number.
using TBuild = std::function<void(qsizetype block, QByteArray& bytes)>;
// Takes the bytes of block number, in order.
using TConsume = std::function<void(qsizetype block, const QByteArray& bytes)>;

void Run(int threads, qsizetype blocks, const TBuild& build, const TConsume& consume);

} // namespace BlockPipeline
