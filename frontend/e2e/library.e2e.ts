import { copyFile, mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { fmtSubtitles } from "../src/lib/format";
import { screenshot } from "./support/browser";
import {
  episodeDestination,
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
  movieCard,
  movieCards,
  moviesScreen,
  onDiskPanel,
  queuePanel,
  queuedMovie,
  queuedSeason,
  seasonBlock,
  seasonRow,
  seriesHeader,
  showsScreen,
  tabButton,
  textOf,
} from "./support/ui";
import { useWorld } from "./support/world";

// Browsing the sample library: the Movies and TV Shows screens, the selection
// in the queue panel, and what the destination folders already hold.

const world = useWorld({ configured: true });
let library: Library;

beforeAll(async () => {
  library = await readLibrary(world.backend);
});

const isUnique = (movie: Movie) => hasUniqueTitle(library, movie);
const isWatched = (movie: Movie) => isMovieWatched(library, movie);
const seasonCode = (n: number) => `S${String(n).padStart(2, "0")}`;

describe("Movies screen", () => {
  it("shows the unwatched movies and filters, sorts and selects them", async () => {
    const page = await world.open();
    const screen = moviesScreen(page);
    const counter = screen.getByText(/ movies · \d+ selected$/);
    const unwatched = library.movies.filter((m) => !isWatched(m));
    await expectText(counter, `${unwatched.length} movies · 0 selected`);
    await screenshot(page, "movies");

    // Every control of the toolbar is within the screen, not under the queue panel.
    const screenBox = (await screen.boundingBox())!;
    for (const control of await screen.getByRole("toolbar").locator("input, select, button").all()) {
      const box = (await control.boundingBox())!;
      expect(box.x + box.width, await control.evaluate((element) => element.outerHTML)).toBeLessThanOrEqual(
        screenBox.x + screenBox.width,
      );
    }

    const firstCard = movieCards(page).first();
    const byTitle = [...unwatched].sort((a, b) => a.title.localeCompare(b.title));
    await expectText(firstCard, byTitle[0].title);
    const sort = screen.getByRole("combobox", { name: "Sort" });
    await sort.selectOption({ label: "Newest first" });
    await expectText(firstCard, String(Math.max(...unwatched.map((m) => m.year))));
    await sort.selectOption({ label: "Largest first" });
    const largest = unwatched.reduce((a, b) => (b.fileSizeBytes > a.fileSizeBytes ? b : a));
    await expectText(firstCard, largest.title);

    // Search ignores case; the genre and the tag narrow it further.
    const search = screen.getByPlaceholder("Search movies…");
    const word = unwatched[0].title.split(" ")[1];
    const found = unwatched.filter((m) => m.title.toLowerCase().includes(word.toLowerCase()));
    await search.fill(word.toUpperCase());
    await expectText(counter, `${found.length} movies · 0 selected`);
    await expectCount(movieCards(page), found.length);
    await search.fill("");
    const genre = unwatched[0].genres![0];
    const inGenre = unwatched.filter((m) => m.genres?.includes(genre));
    await screen.getByRole("combobox", { name: "Genre" }).selectOption(genre);
    await expectText(counter, `${inGenre.length} movies · 0 selected`);
    const tags = await world.backend.api<{ id: number; label: string }[]>("/movies/tags");
    const tag = tags.find((t) => inGenre.some((m) => m.tags?.includes(t.id)))!;
    await screen.getByRole("combobox", { name: "Tag" }).selectOption({ label: tag.label });
    await expectText(counter, `${inGenre.filter((m) => m.tags?.includes(tag.id)).length} movies · 0 selected`);
    await screen.getByRole("combobox", { name: "Tag" }).selectOption({ label: "All tags" });
    await screen.getByRole("combobox", { name: "Genre" }).selectOption({ label: "All genres" });

    // "Show all" brings back the watched movies, dimmed and badged.
    await screen.getByRole("button", { name: "Hide watched" }).click();
    await expectText(counter, `${library.movies.length} movies · 0 selected`);
    const watched = library.movies.find((m) => isWatched(m) && isUnique(m))!;
    await search.fill(watched.title);
    await expectText(movieCard(page, watched.title), "✓ Watched");
    expect(await movieCard(page, watched.title).evaluate((card) => getComputedStyle(card).opacity)).toBe("0.5");

    // A click selects a movie and a second click takes it out again.
    const [first, second] = unwatched.filter(isUnique);
    const queue = queuePanel(page);
    for (const movie of [first, second]) {
      await search.fill(movie.title);
      await movieCard(page, movie.title).click();
      await expect.poll(() => movieCard(page, movie.title).getAttribute("aria-pressed")).toBe("true");
    }
    await expectText(counter, "· 2 selected");
    await expectCount(queue.getByRole("listitem"), 2);
    await expectText(queuedMovie(page, first.title), first.title);
    await movieCard(page, second.title).click();
    await expectText(counter, "· 1 selected");
    await queue.getByRole("button", { name: `Remove ${first.title}` }).click();
    await expectText(queue, "Nothing selected");
  });
});

describe("Hide watched by default", () => {
  it("opens the Movies screen with watched movies shown when the stored setting is off", async () => {
    const settings = await world.backend.api<{ storage: Record<string, unknown> }>("/settings");
    await world.backend.api("/settings", { ...settings, storage: { ...settings.storage, hide_watched_default: false } });
    try {
      const page = await world.open();
      const screen = moviesScreen(page);
      const counter = screen.getByText(/ movies · \d+ selected$/);
      await expectText(counter, `${library.movies.length} movies · 0 selected`);
      await screen.getByRole("button", { name: "Show all" }).click();
      await expectText(counter, `${library.movies.filter((m) => !isWatched(m)).length} movies · 0 selected`);
    } finally {
      await world.backend.api("/settings", settings);
    }
  });
});

describe("TV Shows screen", () => {
  it("queues a season with and without 'Unwatched only'", async () => {
    const { series, mixed, other, inSeason } = await seriesWithWatchedSeason(library);
    const page = await world.open();
    await tabButton(page, "📺 TV Shows").click();
    const screen = showsScreen(page);
    const counter = screen.getByText(/ shows · \d+ seasons? selected$/);
    await expectText(counter, `${library.shows.length} shows · 0 seasons selected`);
    await seriesHeader(page, series.title).click();

    // The switch starts on: only the unwatched episodes are listed.
    const mixedEpisodes = inSeason(mixed);
    const mixedWatched = mixedEpisodes.filter((e) => isEpisodeWatched(library, series.tvdbId, e)).length;
    await seasonRow(page, mixed).click();
    await expect.poll(() => seasonRow(page, mixed).getAttribute("aria-checked")).toBe("true");
    await expectText(screen, `${mixedEpisodes.length - mixedWatched} unwatched episodes${mixedWatched} watched`);

    // Turned off before selecting, the season is queued with all its episodes.
    const otherSwitch = seasonBlock(page, other).getByRole("switch", { name: "Unwatched only" });
    await otherSwitch.click();
    await expect.poll(() => otherSwitch.getAttribute("aria-checked")).toBe("false");
    expect(await seasonRow(page, other).getAttribute("aria-checked")).toBe("false");
    await seasonRow(page, other).click();
    await expectText(screen, `${inSeason(other).length} total episodes`);

    await expectText(counter, "· 2 seasons selected");
    await expectText(seriesHeader(page, series.title), [mixed, other].map(seasonCode).sort().join(", "));
    // The unwatched-only season counts what a run copies, subtitle files too.
    const unwatched = mixedEpisodes.filter((e) => !isEpisodeWatched(library, series.tvdbId, e));
    const subtitles = async (episodes: readonly Episode[]) => {
      let count = 0;
      for (const episode of episodes) count += (await subtitleFiles(localSource(world.samples.mediaDir, episode.filePath))).length;
      return count > 0 ? fmtSubtitles(count) : "";
    };
    await expectText(
      queuedSeason(page, series.title, mixed),
      `Season ${mixed} · unwatched only${await subtitles(unwatched)}${unwatched.length} eps${unwatched.length} of ${mixedEpisodes.length} episodes · `,
    );
    await expectText(
      queuedSeason(page, series.title, other),
      `Season ${other} ${await subtitles(inSeason(other))}${inSeason(other).length} eps`,
    );
    await screenshot(page, "shows");
  });
});

describe("On disk", () => {
  it("marks what the destinations hold and lists it in the On Disk panel", async () => {
    const { series, episodes, mixed, other, inSeason } = await seriesWithWatchedSeason(library);
    const movie = library.movies.filter(isUnique).find((m) => !isWatched(m))!;
    const place = async (serverPath: string, destination: string) => {
      await mkdir(path.dirname(destination), { recursive: true });
      await copyFile(localSource(world.samples.mediaDir, serverPath), destination);
    };
    await place(movie.filePath, movieDestination(world.moviesDest, movie));
    // Subtitles go with their video, beside it under its name or in a folder of their own.
    const movieFile = movieDestination(world.moviesDest, movie);
    await writeFile(movieFile.replace(/\.mkv$/, ".en.srt"), "subtitle");
    await mkdir(path.join(path.dirname(movieFile), "Subs"));
    await writeFile(path.join(path.dirname(movieFile), "Subs", "English.srt"), "subtitle");
    // A copy stopped part-way: listed apart, as what it will be.
    await mkdir(path.join(world.moviesDest, "Stopped (2001)"), { recursive: true });
    await writeFile(path.join(world.moviesDest, "Stopped (2001)", "Stopped.mkv.part"), "half a film");
    const partly = inSeason(mixed).slice(0, 1);
    for (const episode of [...partly, ...inSeason(other)])
      await place(episode.filePath, episodeDestination(world.tvDest, episode));
    // A loose episode file that names its series, and a file that names none.
    await writeFile(path.join(world.tvDest, "Loose Show - S02E05 - Pilot.mkv"), "video");
    await writeFile(path.join(world.tvDest, "trailer.mkv"), "video");

    const page = await world.open();
    const onDisk = onDiskPanel(page);
    await expectText(onDisk, "🎬 On Disk");
    await expectText(onDisk, "1 files · ");
    await expectText(onDisk, path.basename(movieFile));
    await expectText(onDisk, "+2 subtitles");
    const partial = onDisk.getByRole("region", { name: "Partial copies" });
    await expectText(partial, "Stopped.mkv");
    await expectText(partial, "partial copy, will resume");
    await screenshot(page, "on-disk-movies");
    await moviesScreen(page).getByPlaceholder("Search movies…").fill(movie.title);
    await movieCard(page, movie.title).click();
    await expectText(queuedMovie(page, movie.title), "✓ on disk");

    await tabButton(page, "📺 TV Shows").click();
    await expectText(onDisk, "📺 On Disk");
    await expectText(onDisk, `${partly.length + inSeason(other).length + 2} files · `);
    const seriesFolder = path.basename(path.dirname(path.dirname(episodeDestination(world.tvDest, episodes[0]))));
    const loose = onDisk.getByRole("button", { name: /Loose Show/ });
    await expectText(loose, "▸");
    await loose.click();
    await expectText(onDisk, "Season 2");
    await onDisk.getByRole("button", { name: new RegExp(escapeRegExp(seriesFolder)) }).click();
    await expectText(onDisk, path.basename(episodeDestination(world.tvDest, inSeason(other)[0])));

    // Expanded, the series shows which of its seasons are on disk.
    await seriesHeader(page, series.title).click();
    await showsScreen(page).getByTitle("Some episodes on disk").first().waitFor();
    await seasonRow(page, other).getByTitle("All episodes on disk").waitFor();
    await seasonRow(page, mixed).getByTitle("Some episodes on disk").waitFor();

    // All episodes, so that the check covers the watched ones too.
    for (const n of [other, mixed]) {
      await seasonBlock(page, n).getByRole("switch", { name: "Unwatched only" }).click();
      await seasonRow(page, n).click();
    }
    await expectText(queuedSeason(page, series.title, other), "✓ all on disk");
    await expectText(queuedSeason(page, series.title, mixed), `${partly.length}/${inSeason(mixed).length} on disk`);
    await screenshot(page, "on-disk");
    expect(await textOf(onDisk)).toContain("Loose Show");
  });
});
