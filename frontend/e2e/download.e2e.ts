import { execFileSync } from "node:child_process";
import { copyFile, mkdir, readFile, readdir, rename, rm, stat, statfs, truncate } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it, type TestContext } from "vitest";
import { fmtSize, fmtSubtitles } from "../src/lib/format";
import { screenshot } from "./support/browser";
import {
  episodeDestination,
  exists,
  hasUniqueTitle,
  isEpisodeWatched,
  isMovieWatched,
  localSource,
  movieDestination,
  readLibrary,
  seriesWithWatchedSeason,
  subtitleFiles,
  type Episode,
  type Library,
  type Movie,
} from "./support/library";
import {
  escapeRegExp,
  expectCount,
  expectText,
  mainButton,
  movieCard,
  moviesScreen,
  onDiskPanel,
  queuePanel,
  queuedMovie,
  queuedSeason,
  runProgress,
  seasonBlock,
  seasonRow,
  seriesHeader,
  tabButton,
  textOf,
} from "./support/ui";
import { useWorld } from "./support/world";

// Download runs from the queue panel against the real backend: the files
// land at the destination, failures show per item, Abort stops the run, and
// a destination too small asks first.

const world = useWorld({ configured: true });
let library: Library;
let unusedMovies: Movie[];
/** The subtitle files of each movie, by movie id, relative to its folder. */
const movieSubtitles = new Map<number, string[]>();
let subtitledMovie: Movie;

beforeAll(async () => {
  library = await readLibrary(world.backend);
  // Unwatched, so that the grid shows them.
  unusedMovies = library.movies.filter((m) => !isMovieWatched(library, m) && hasUniqueTitle(library, m));
  for (const movie of library.movies)
    movieSubtitles.set(movie.id, await subtitleFiles(localSource(world.samples.mediaDir, movie.filePath)));
  // Kept for the subtitle test: the movie with every kind, beside it under its name, an .idx with its .sub,
  // and one in Subs that only Radarr lists.
  [subtitledMovie] = takeMovies(1, (m) => movieSubtitles.get(m.id)!.some((name) => name.startsWith("Subs/")));
});

const withoutSubtitles = (movie: Movie) => movieSubtitles.get(movie.id)!.length === 0;

/** Movies that no other test of this file uses. */
function takeMovies(count: number, wanted: (movie: Movie) => boolean = () => true): Movie[] {
  const taken = unusedMovies.filter(wanted).slice(0, count);
  if (taken.length < count) throw new Error("the sample library has too few movies for this test");
  unusedMovies = unusedMovies.filter((m) => !taken.includes(m));
  return taken;
}

const sameBytes = async (a: string, b: string) => (await readFile(a)).equals(await readFile(b));

async function selectMovies(page: Page, movies: readonly Movie[]) {
  const search = moviesScreen(page).getByPlaceholder("Search movies…");
  for (const movie of movies) {
    await search.fill(movie.title);
    await movieCard(page, movie.title).click();
  }
  await expectCount(queuePanel(page).getByRole("listitem"), movies.length);
}


describe("a download run", () => {
  it("copies movies and seasons byte for byte, each item reaching Done", async () => {
    const movies = takeMovies(2);
    // A season with watched episodes, queued as "Unwatched only", and a second season with all its episodes.
    const { series, episodes, mixed, other } = await seriesWithWatchedSeason(library);
    const watched = (e: (typeof episodes)[number]) => isEpisodeWatched(library, series.tvdbId, e);
    const copied = episodes.filter((e) => (e.seasonNumber === mixed && !watched(e)) || e.seasonNumber === other);
    const leftOut = episodes.filter((e) => e.seasonNumber === mixed && watched(e));

    const page = await world.open();
    await selectMovies(page, movies);
    await tabButton(page, "📺 TV Shows").click();
    await seriesHeader(page, series.title).click();
    await seasonRow(page, mixed).click();
    await seasonBlock(page, other).getByRole("switch", { name: "Unwatched only" }).click();
    await seasonRow(page, other).click();
    const queue = queuePanel(page);
    await expectCount(queue.getByRole("listitem"), 4);

    await mainButton(page).click();
    for (const movie of movies) await expectText(queuedMovie(page, movie.title), "Done", 30_000);
    await expectCount(queue.getByText("Done", { exact: true }), movies.length + copied.length, 30_000);
    await expectText(mainButton(page), "⬇ Start Download");
    const bars = queue.getByRole("progressbar");
    await expectCount(bars, movies.length + copied.length);
    for (const value of await bars.evaluateAll((all) => all.map((bar) => bar.getAttribute("aria-valuenow"))))
      expect(value).toBe("100");
    await screenshot(page, "queue-done");

    const source = (serverPath: string) => localSource(world.samples.mediaDir, serverPath);
    for (const movie of movies)
      expect(await sameBytes(source(movie.filePath), movieDestination(world.moviesDest, movie))).toBe(true);
    for (const episode of copied)
      expect(await sameBytes(source(episode.filePath), episodeDestination(world.tvDest, episode))).toBe(true);
    for (const episode of leftOut) expect(await exists(episodeDestination(world.tvDest, episode))).toBe(false);

    // Run again: everything is already there.
    await mainButton(page).click();
    for (const movie of movies) await expectText(queuedMovie(page, movie.title), "Skipped", 30_000);
    await expectCount(queue.getByText("Skipped", { exact: true }), movies.length + copied.length, 30_000);
  });

  it("shows the error of an item whose source is missing and copies the rest", async () => {
    const [missing, present] = takeMovies(2);
    const source = localSource(world.samples.mediaDir, missing.filePath);
    await rename(source, `${source}.away`);
    try {
      const page = await world.open();
      await selectMovies(page, [missing, present]);
      await mainButton(page).click();
      await expectText(queuedMovie(page, present.title), "Done", 30_000);
      await expectText(queuedMovie(page, missing.title), `ErrorSource file not found: ${source}`);
      expect(await textOf(queuedMovie(page, missing.title))).not.toContain("[Errno");
      await screenshot(page, "queue-error");
    } finally {
      await rename(`${source}.away`, source);
    }
    expect(await exists(movieDestination(world.moviesDest, missing))).toBe(false);
  });

  // Its own time limit: the copies of the large file may take a minute on a busy machine.
  it("stops the file being copied when aborted, and the next run goes on from where it stopped", async () => {
    const [large, next] = takeMovies(2);
    const largeSize = 512 * 1024 * 1024;
    const largeSource = localSource(world.samples.mediaDir, large.filePath);
    await truncate(largeSource, largeSize);
    const page = await world.open();
    await selectMovies(page, [large, next]);
    await mainButton(page).click();
    await expectText(queuedMovie(page, large.title), "Copying");
    await page.getByRole("button", { name: "✕ Abort" }).click();
    await expectText(mainButton(page), "⬇ Start Download");
    await expectText(runProgress(page), /^Stopped/);
    await expectText(queuedMovie(page, large.title), "Stopped");
    await screenshot(page, "queue-stopped");

    // The backend stops the copy under way: its partial file stops growing and
    // stays; nothing after it begins.
    const destination = movieDestination(world.moviesDest, large);
    const partSize = () => stat(`${destination}.part`).then((s) => s.size, () => -1);
    let last = -2;
    await expect
      .poll(async () => [last, (last = await partSize())], { timeout: 10_000, interval: 500 })
      .toSatisfy(([before, now]: number[]) => before === now && now >= 0);
    expect(last).toBeLessThan(largeSize);
    expect(await exists(destination)).toBe(false);
    expect(await exists(movieDestination(world.moviesDest, next))).toBe(false);

    await mainButton(page).click();
    await expectText(queuedMovie(page, large.title), "Done", 90_000);
    await expectText(queuedMovie(page, next.title), "Done", 30_000);
    expect(await sameBytes(largeSource, destination)).toBe(true);
    expect(await exists(`${destination}.part`)).toBe(false);
    await rm(destination);
  }, 180_000);
});

describe("the whole run", () => {
  it("shows its overall progress and its summary, then what is on the drive after it", async () => {
    // The large file keeps the run going for a moment; the UI still counts the size Radarr reports for it.
    const [present, large, missing] = takeMovies(3, withoutSubtitles);
    const largeSize = 256 * 1024 * 1024;
    await truncate(localSource(world.samples.mediaDir, large.filePath), largeSize);
    const presentAt = movieDestination(world.moviesDest, present);
    await mkdir(path.dirname(presentAt), { recursive: true });
    await copyFile(localSource(world.samples.mediaDir, present.filePath), presentAt);
    const missingSource = localSource(world.samples.mediaDir, missing.filePath);
    await rename(missingSource, `${missingSource}.away`);
    try {
      const page = await world.open();
      const diskRequests: string[] = [];
      page.on("request", (request) => {
        if (request.url().includes("/api/storage/disk")) diskRequests.push(request.url());
      });
      const largeFile = path.basename(movieDestination(world.moviesDest, large));
      const onDisk = onDiskPanel(page);
      await expectText(onDisk, path.basename(presentAt));
      expect(await textOf(onDisk)).not.toContain(largeFile);
      await selectMovies(page, [present, large, missing]);
      await expectText(queuedMovie(page, present.title), "✓ on disk");
      await expectCount(queuedMovie(page, large.title).getByText("✓ on disk"), 0);

      // The free space of both destinations is shown; it is not asked for again during the run.
      await expectCount(queuePanel(page).getByText(/ free$/), 2);
      const diskRequestsBefore = diskRequests.length;

      const total = present.fileSizeBytes + large.fileSizeBytes + missing.fileSizeBytes;
      await mainButton(page).click();
      await expectText(runProgress(page), new RegExp(` of ${escapeRegExp(fmtSize(total))}\\d+%`));
      await screenshot(page, "queue-running");

      await expectText(mainButton(page), "⬇ Start Download", 60_000);
      // What the run wrote: the file as it is, not the size Radarr reports for it.
      const summary = `1 copied · 1 skipped · 1 failed — ${fmtSize(largeSize)} in `;
      await expectText(runProgress(page), new RegExp(`^${escapeRegExp(summary)}(\\d+[hm] )?\\d+[hms]$`));
      await screenshot(page, "queue-summary");

      // Without a tab change: the marks, the free space and the On Disk panel are read again.
      await expectText(queuedMovie(page, large.title), "✓ on disk");
      await expectText(onDisk, largeFile);
      await expect.poll(() => diskRequests.length).toBe(diskRequestsBefore + 2);
    } finally {
      await rename(`${missingSource}.away`, missingSource);
    }
  });
});

describe("subtitle files", () => {
  it("go with a movie and a season, and the On Disk panel counts them with their videos", async () => {
    const movie = subtitledMovie;
    const { series: taken } = await seriesWithWatchedSeason(library);
    let season: { series: (typeof library.shows)[number]; number: number; episodes: Episode[] } | undefined;
    for (const series of library.shows.filter((s) => s !== taken)) {
      // Specials (season 0) have no season row.
      const episodes = (await library.episodes(series.id)).filter(
        (e) => e.seasonNumber > 0 && !isEpisodeWatched(library, series.tvdbId, e),
      );
      const first = episodes[0];
      if (first && (await subtitleFiles(localSource(world.samples.mediaDir, first.filePath))).length > 0) {
        const inSeason = episodes.filter((e) => e.seasonNumber === first.seasonNumber);
        season = { series, number: first.seasonNumber, episodes: inSeason };
        break;
      }
    }
    if (!season) throw new Error("the sample library has no series with subtitle files");
    const source = (serverPath: string) => localSource(world.samples.mediaDir, serverPath);
    const movieSubs = movieSubtitles.get(movie.id)!;
    const episodeSubs = await Promise.all(season.episodes.map((e) => subtitleFiles(source(e.filePath))));
    const subtitleCount = movieSubs.length + episodeSubs.flat().length;

    const page = await world.open();
    await selectMovies(page, [movie]);
    await expectText(queuedMovie(page, movie.title), fmtSubtitles(movieSubs.length));
    await tabButton(page, "📺 TV Shows").click();
    await seriesHeader(page, season.series.title).click();
    await seasonRow(page, season.number).click();
    await expectText(queuedSeason(page, season.series.title, season.number), fmtSubtitles(episodeSubs.flat().length));

    await mainButton(page).click();
    await expectText(queuedMovie(page, movie.title), "Done", 30_000);
    const queuedSeasonEntry = queuedSeason(page, season.series.title, season.number);
    await expectCount(queuedSeasonEntry.getByText("Done", { exact: true }), season.episodes.length, 30_000);
    await expectText(runProgress(page), new RegExp(`^${season.episodes.length + 1} copied · ${escapeRegExp(fmtSubtitles(subtitleCount))} — `));
    await screenshot(page, "queue-subtitles");

    // Each beside its video as on the server, Subs folder and all; nothing else of the movie's folder.
    const movieAt = movieDestination(world.moviesDest, movie);
    const copied = (await readdir(path.dirname(movieAt), { recursive: true })).map((name) => name.split(path.sep).join("/"));
    expect(copied.filter((name) => name !== "Subs").sort()).toEqual([path.basename(movieAt), ...movieSubs].sort());
    for (const name of movieSubs)
      expect(await sameBytes(path.join(path.dirname(source(movie.filePath)), name), path.join(path.dirname(movieAt), name))).toBe(true);
    for (const [i, episode] of season.episodes.entries()) {
      const at = episodeDestination(world.tvDest, episode);
      expect(await subtitleFiles(at)).toEqual(episodeSubs[i]);
    }

    // The On Disk panel lists them with their videos, not as videos.
    const onDisk = onDiskPanel(page);
    const firstEpisodeAt = episodeDestination(world.tvDest, season.episodes[0]);
    const seriesFolder = path.basename(path.dirname(path.dirname(firstEpisodeAt)));
    await onDisk.getByRole("button", { name: new RegExp(escapeRegExp(seriesFolder)) }).click();
    await expectText(onDisk, `${path.basename(firstEpisodeAt)}${fmtSubtitles(episodeSubs[0].length)}`);
    await screenshot(page, "on-disk-subtitles");
    await tabButton(page, "🎬 Movies").click();
    await expectText(onDisk, `${path.basename(movieAt)}${fmtSubtitles(movieSubs.length)}`);
    expect(await textOf(onDisk)).not.toContain(".srt");
  });
});

/**
 * A tmpfs of `mebibytes` MiB below the test folder, the Movies destination of
 * a page opened on it; the test is skipped where mounting is not allowed.
 */
async function smallMoviesDrive(context: TestContext, name: string, mebibytes: number) {
  const small = path.join(world.root, name);
  await mkdir(small);
  try {
    execFileSync("mount", ["-t", "tmpfs", "-o", `size=${mebibytes}m`, "tmpfs", small], { stdio: "pipe" });
  } catch (error) {
    const reason = `mounting a ${mebibytes} MiB tmpfs is not allowed here (${String(error).split("\n")[0]})`;
    console.warn(`skipped "${context.task.name}": ${reason}`);
    context.skip(reason);
  }
  const page = await world.open();
  await tabButton(page, "⚙️ Settings").click();
  await page.getByRole("button", { name: "📁 Storage" }).click();
  await page.getByRole("region", { name: "Movies Destination" }).getByLabel("Folder Path").fill(small);
  await tabButton(page, "🎬 Movies").click();
  return { small, page, unmount: () => execFileSync("umount", [small]) };
}

describe("the space check", () => {
  it("asks before copying more than a small destination holds", async (context) => {
    const { small, page, unmount } = await smallMoviesDrive(context, "small-drive", 4);
    try {
      const [movie] = takeMovies(1, (m) => m.fileSizeBytes > 4.5e6);
      await selectMovies(page, [movie]);
      const { bavail, bsize } = await statfs(small);
      const usable = bavail * bsize;
      await expectText(queuePanel(page), `${fmtSize(usable)} free`);

      const dialog = page.getByRole("alertdialog", { name: "Not enough space" });
      await mainButton(page).click();
      await expectText(dialog, `${fmtSize(movie.fileSizeBytes)} needed but only ${fmtSize(usable)} usable.`);
      await screenshot(page, "space-dialog");
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
      await expectCount(queuedMovie(page, movie.title).getByRole("progressbar"), 0);

      await mainButton(page).click();
      await dialog.getByRole("button", { name: "Download anyway" }).click();
      await expectText(
        queuedMovie(page, movie.title),
        /^.+ErrorNo space left on the drive; the partial copy was removed.*\[Errno \d+\]/,
        30_000,
      );
      // The failed copy leaves nothing on the drive, neither under its name nor
      // as a partial copy: the next check asks for all of it, with all the
      // space usable again.
      const files = await readdir(small, { recursive: true });
      expect(files.filter((name) => name.includes(".mkv"))).toEqual([]);
      const { bavail: bavailAfter } = await statfs(small);
      expect(bavailAfter).toBe(bavail);
      await mainButton(page).click();
      await expectText(dialog, `${fmtSize(movie.fileSizeBytes)} needed but only ${fmtSize(usable)} usable.`);
      await dialog.getByRole("button", { name: "Cancel" }).click();
    } finally {
      unmount();
    }
  });

  it("copies what fits, in queue order, and leaves the rest in the queue", async (context) => {
    const { small, page, unmount } = await smallMoviesDrive(context, "fitting-drive", 8);
    try {
      // In queue order: 3 MiB fits, 6 MiB then does not, 1 MiB still does.
      const movies = takeMovies(3);
      const sizes = [3, 6, 1].map((mebibytes) => mebibytes * 1024 * 1024);
      for (const [i, movie] of movies.entries()) await truncate(localSource(world.samples.mediaDir, movie.filePath), sizes[i]);
      await selectMovies(page, movies);
      await mainButton(page).click();
      const dialog = page.getByRole("alertdialog", { name: "Not enough space" });
      await expectText(dialog.getByRole("list", { name: "Doesn't fit" }), `${movies[1].title}${fmtSize(sizes[1])}`);
      await screenshot(page, "copy-what-fits");
      await dialog.getByRole("button", { name: /^Copy what fits/ }).click();

      for (const movie of [movies[0], movies[2]]) await expectText(queuedMovie(page, movie.title), "Done", 30_000);
      await expectText(mainButton(page), "⬇ Start Download");
      await expectCount(queuedMovie(page, movies[1].title).getByRole("progressbar"), 0);
      await expectCount(queuePanel(page).getByRole("listitem"), 3);
      const copied = await Promise.all(movies.map((movie) => exists(movieDestination(small, movie))));
      expect(copied).toEqual([true, false, true]);
    } finally {
      unmount();
    }
  });
});

