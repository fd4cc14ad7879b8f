/*
 * Keeps the lists of presets and folders: fills them at start-up from a zip archive in memory or
 * from pack folders on disk, adds the user's files, then loads, saves, deletes, filters and marks
 * favourites. The archive is read in two steps, a parallel one that builds an ArchiveContents and
 * a serial one that adds it to the lists. presetsLock guards the preset list and the current and
 * selected pointers; it must be recursive, as createPresetFile calls findUserPreset while holding
 * it. Saving and deleting end in a rebuild that replaces the user presets' objects, so older
 * pointers to them become invalid.
 */
#include "Preset/PresetManager.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "FontData.h"
#include "Preset/PresetFileReader.h"
#include "Preset/ResourcesManager.h"
#include "Preset/VectorHelper.h"

using Lock = std::lock_guard<std::recursive_mutex>;

namespace
{
// Runs work(worker, i) for every i below count, spread over a few short-lived threads and the
// calling thread; returns when all are done. `worker` is 0 for the calling thread. Start-up
// reads a few hundred small documents, which is the part of it worth sharing out.
template <typename Work>
void forEachInParallel(size_t count, size_t workers, Work&& work)
{
    // Workers take the next index from this shared counter, so long and short jobs balance out and
    // no index is handed out twice.
    std::atomic<size_t> next{0};
    auto run = [&](size_t worker)
    {
        for (size_t i = next++; i < count; i = next++)
            work(worker, i);
    };

    std::vector<std::future<void>> helpers;
    // Starts at 1 because the calling thread is worker 0, and stops at count so there are never
    // more threads than jobs: with 2 jobs and 4 workers, one helper is launched.
    for (size_t w = 1; w < workers && w < count; ++w)
    {
        try
        {
            helpers.push_back(std::async(std::launch::async, run, w));
        }
        catch (const std::system_error&)
        {
            break; // no thread to spare: the calling thread does the rest
        }
    }
    run(0);
    // The lambda refers to next, count and work in this frame, so the helpers must end before the
    // function returns. wait, unlike get, does not rethrow what a job threw.
    for (auto& helper : helpers)
        helper.wait();
}

// The archive as a source of independent streams: every entry read gets a stream of its own
// over the same memory (nothing is copied), so entries can be read from several threads.
class MemoryInputSource : public juce::InputSource
{
public:
    MemoryInputSource(const void* bytes, size_t byteCount) : data(bytes), size(byteCount) {}

    // The caller owns the new stream. The final false makes it read the bytes in place, so they
    // must outlive the archive and its streams.
    juce::InputStream* createInputStream() override { return new juce::MemoryInputStream(data, size, false); }
    juce::InputStream* createInputStreamFor(const juce::String&) override { return nullptr; }
    juce::int64 hashCode() const override { return static_cast<juce::int64>(reinterpret_cast<juce::pointer_sized_int>(data)); }

private:
    const void* data;
    size_t size;
};

size_t workerCount(size_t jobs)
{
    constexpr size_t jobsPerWorker = 32;
    constexpr size_t maxWorkers = 4;
    // hardware_concurrency may return 0 when the number is unknown; the max keeps the upper bound
    // of the clamp below from dropping under its lower bound.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // One worker for each full 32 jobs, within the limits: with four cores or more, 20 jobs give 1
    // worker, 100 give 3 and 500 give 4.
    return std::clamp<size_t>(jobs / jobsPerWorker, 1, std::min(cores, maxWorkers));
}
} // namespace

PresetManager::FavoritePresetData::FavoritePresetData(juce::String directory, juce::String preset)
    : directoryName(std::move(directory)), presetName(std::move(preset))
{
}

// Takes ownership of the parser and makes a plain one when given null. The kind decides what init
// reads; a value that matches neither ZipEntry nor PackFile means no factory presets.
PresetManager::PresetManager(std::string ext, std::string defaultName, PresetParser* presetParser, int kind)
    : parser(presetParser != nullptr ? presetParser : new PresetParser()),
      factoryKind(kind),
      extension(std::move(ext)),
      defaultPresetName(std::move(defaultName))
{
    directories.push_back(new PresetDirectory(PackInfo::All, "ALL"));
    directories.push_back(new PresetDirectory(PackInfo::Favorites, "FAVOURITES"));
    // userDirectory is a second pointer to an entry of directories, which owns it; the destructor
    // deletes the folder once, through the list.
    userDirectory = new PresetDirectory(PackInfo::User, "USER");
    directories.push_back(userDirectory);
}

PresetManager::PresetManager(std::string ext, PresetsBinData archiveData, std::string defaultName,
                             PresetParser* presetParser)
    : PresetManager(std::move(ext), std::move(defaultName), presetParser, static_cast<int>(PresetKind::ZipEntry))
{
    presetsBinData = archiveData;
}

PresetManager::PresetManager(std::string ext, std::string defaultName, PresetParser* presetParser)
    : PresetManager(std::move(ext), std::move(defaultName), presetParser, static_cast<int>(PresetKind::PackFile))
{
}

PresetManager::PresetManager() : PresetManager({}, {}, new PresetParser(), 0)
{
}

PresetManager::~PresetManager()
{
    // An archive still being read uses the parser and the archive.
    if (archiveReading.valid())
        archiveReading.wait();
    // Cleared before the wait, so the scan stops after the preset it is at instead of going
    // through the rest of the list.
    keepRunning = false;
    // Each future of std::async waits for its task when destroyed.
    while (!scanTasks.empty())
        scanTasks.pop_back();

    {
        Lock lock(presetsLock);
        currentPreset = nullptr;
        selectedPreset = nullptr;
        for (auto* preset : presets)
            delete preset;
        presets.clear();
    }
    // The folders go after the presets that point to them; the parser and the archive go last,
    // when no task can use them any more.
    for (auto* directory : directories)
        delete directory;
    directories.clear();
    userDirectory = nullptr;
    delete parser;
    parser = nullptr;
    archive.reset();
}

// ---------------------------------------------------------------------------------------------
// Start-up

void PresetManager::initKernel(DSPKernel*)
{
}

void PresetManager::onPresetLoading(Preset*, PresetParser::PresetData)
{
}

void PresetManager::retrieveExtraFactoryResources()
{
}

void PresetManager::retrieveExtraUserResources()
{
}

// The order matters: the factory presets are read and sorted, then the user presets join them,
// then the default preset is looked up by name, and the category scan starts when the list is
// filled.
void PresetManager::init(PresetManagerDelegate* owner, DSPKernel* kernel, juce::ValueTree defaults)
{
    delegate = owner;
    // A deep copy, because ValueTree objects share their data: later edits to the caller's tree
    // must not reach the state that presets are loaded on top of.
    defaultState = defaults.createCopy();
    initKernel(kernel);

    if (factoryKind == static_cast<int>(PresetKind::ZipEntry))
    {
        // Reading was started ahead by startReadingFactoryArchive. get waits for it if needed and
        // empties the future, so the destructor has nothing left to wait for.
        if (archiveReading.valid())
        {
            addArchiveContents(archiveReading.get());
        }
        else if (presetsBinData.data != nullptr && presetsBinData.size > 0)
        {
            openArchive();
            retrieveFactoryPresetsFromBinData();
        }
    }
    else if (factoryKind == static_cast<int>(PresetKind::PackFile))
    {
        retrieveFactoryPresetsFromResourcesDir();
    }

    sortPresetsAfterRetrieving();
    retrieveUserPresets();
    retrieveExtraFactoryResources();
    retrieveExtraUserResources();

    userDirectory->packInfo.name = "User Presets";
    userDirectory->packInfo.description = "Your own amazing presets!";
    userDirectory->image = drawUserImage();

    // An unknown name changes nothing; the result is not looked at.
    if (!defaultPresetName.empty())
        setPreset(juce::String(defaultPresetName), true);

    try
    {
        // The future has to be stored: one returned by std::async and dropped here would block
        // init until the whole scan is done.
        scanTasks.push_back(std::async(std::launch::async, [this] { scanCategories(); }));
    }
    catch (const std::system_error&)
    {
        // No thread to spare: presets keep the categories read at start-up.
    }
}

void PresetManager::openArchive()
{
    // A second call keeps the open archive. That happens when startReadingFactoryArchive opened it
    // but got no thread, so init comes here again. The ZipFile takes ownership of the source.
    if (archive == nullptr)
        archive = std::make_unique<juce::ZipFile>(
            new MemoryInputSource(presetsBinData.data, static_cast<size_t>(presetsBinData.size)));
}

// An optional head start for init, to be called before it. Does nothing for other kinds, for an
// empty archive or when a reading is already under way.
void PresetManager::startReadingFactoryArchive()
{
    if (factoryKind != static_cast<int>(PresetKind::ZipEntry) || presetsBinData.data == nullptr
        || presetsBinData.size <= 0 || archiveReading.valid())
        return;
    // Opened on the calling thread, so the task finds the archive in place.
    openArchive();
    try
    {
        // The task returns its results and leaves the preset and folder lists alone, so it needs
        // no lock while other code uses them.
        archiveReading = std::async(std::launch::async, [this] { return readArchive(); });
    }
    catch (const std::system_error&)
    {
        // No thread to spare: init reads the archive.
    }
}

void PresetManager::retrieveFactoryPresetsFromBinData()
{
    if (archive == nullptr)
        return;
    addArchiveContents(readArchive());
}

PresetManager::ArchiveContents PresetManager::readArchive()
{
    // First the folders and what each entry is, in stored order; then the documents and
    // pictures are read in parallel.
    ArchiveContents contents;
    auto& jobs = contents.entries;

    const juce::String ext(extension);
    // The folder entry seen last. Files are assigned to it by their position in the archive, not
    // by their path, so a folder's entry has to come before its files.
    PresetDirectory* folder = nullptr;
    for (int index = 0; index < archive->getNumEntries(); ++index)
    {
        const auto* entry = archive->getEntry(index);
        if (entry == nullptr)
            continue;
        const auto& entryName = entry->filename;

        // The root is no pack; treated like the others it would become a folder with an empty
        // name, since nothing follows a slash once the last one is cut.
        if (entryName == "Presets/")
            continue;

        if (entryName.endsWithChar('/'))
        {
            // "Presets/Bass/" becomes "PRESETS/BASS" and then "BASS". A deeper folder keeps the
            // rest of its path: "Presets/Bass/Old/" gives "BASS/OLD".
            const auto folderName =
                entryName.dropLastCharacters(1).toUpperCase().fromFirstOccurrenceOf("/", false, false);
            // The folder lives on the heap, so the raw pointers held by the jobs stay valid when
            // this vector grows.
            contents.folders.push_back(std::make_unique<PresetDirectory>(PackInfo::Pack, folderName));
            folder = contents.folders.back().get();
            continue;
        }

        // Files stored before the first folder entry have no pack to go to.
        if (folder == nullptr)
            continue;

        // The empty check comes first, so a manager without an extension takes no entry for a
        // preset.
        if (ext.isNotEmpty() && entryName.contains(ext))
        {
            // With the extension "xyz", "Presets/Bass/Deep One.xyz" loses its last four
            // characters, then everything up to the first and the second slash, and ends as "DEEP
            // ONE". setPreset looks names up in capitals, so they are stored that way.
            const auto presetName = entryName.dropLastCharacters(ext.length() + 1)
                                        .fromFirstOccurrenceOf("/", false, false)
                                        .fromFirstOccurrenceOf("/", false, false)
                                        .toUpperCase();
            jobs.push_back({ArchiveEntry::PresetEntry, index, folder, presetName, {}, {}, {}});
        }
        else if (entryName.contains("packInfo.plist"))
        {
            jobs.push_back({ArchiveEntry::Description, index, folder, {}, {}, {}, {}});
        }
        else if (entryName.contains("packImage.png"))
        {
            jobs.push_back({ArchiveEntry::Picture, index, folder, {}, {}, {}, {}});
        }
    }

    // The job list has its final size by now and each call writes only to its own jobs[i], so the
    // results need no lock.
    forEachInParallel(jobs.size(), workerCount(jobs.size()),
                      [&](size_t, size_t i)
                      {
                          auto& zip = *archive;
                          auto& job = jobs[i];
                          if (job.kind == ArchiveEntry::Picture)
                          {
                              // The stream belongs to us. For an entry that cannot be opened the
                              // job keeps its empty picture and the pack is listed without one.
                              std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(job.index));
                              if (stream != nullptr)
                                  job.image = juce::ImageFileFormat::loadFrom(*stream);
                              return;
                          }
                          const auto text = PresetFileReader::readZipEntry(zip, job.index);
                          if (job.kind == ArchiveEntry::PresetEntry)
                          {
                              job.categories = parser->categoriesFromText(text);
                          }
                          else
                          {
                              // openDocument returns a parser even for refused text, then over
                              // nothing, so packInfoFromPlist gets a non-null pointer.
                              auto document = PresetFileReader::openDocument(text);
                              job.info = parser->packInfoFromPlist(document.get());
                          }
                      });
    return contents;
}

// The serial half of archive reading, run once the jobs are finished. Folder ownership passes to
// directories first, so the folder pointers inside the entries stay valid after contents is
// destroyed.
void PresetManager::addArchiveContents(ArchiveContents contents)
{
    for (auto& folder : contents.folders)
        directories.push_back(folder.release());

    for (auto& job : contents.entries)
    {
        switch (job.kind)
        {
            case ArchiveEntry::PresetEntry: addZipPreset(job.index, job.folder, job.name, std::move(job.categories)); break;
            // The whole packInfo is replaced, directoryType included, and the folder sort that
            // follows goes by the new value.
            case ArchiveEntry::Description: job.folder->packInfo = job.info; break;
            case ArchiveEntry::Picture: job.folder->image = job.image; break;
        }
    }
}

// The route for a single entry, read and added at once. With a null zip the preset is still
// listed, only without categories.
void PresetManager::retrievePresetFromZipEntry(int index, PresetDirectory* folder, juce::String name,
                                               juce::ZipFile* zip)
{
    std::vector<juce::String> categories;
    if (zip != nullptr)
    {
        categories = parser->categoriesFromText(PresetFileReader::readZipEntry(*zip, index));
    }
    addZipPreset(index, folder, name, std::move(categories));
}

void PresetManager::addZipPreset(int index, PresetDirectory* folder, const juce::String& name,
                                 std::vector<juce::String> categories)
{
    // The preset keeps the entry's index, not its text; setPreset reads the entry again when it is
    // loaded. The folder name goes in as a directory name, which filterPresets compares with the
    // chosen folder.
    auto* preset = new Preset(index, name, folder, {folder->name}, categories);
    Lock lock(presetsLock);
    presets.push_back(preset);
}

void PresetManager::retrieveFactoryPresetsFromResourcesDir()
{
    const auto base = ResourcesManager::getResourcesDirectory("Presets");
    if (!base.isDirectory())
        return;

    auto folders = base.findChildFiles(juce::File::findDirectories, false);
    // findChildFiles promises no order; sorting makes the order in which packs and presets are
    // created repeatable.
    folders.sort();
    for (const auto& folderFile : folders)
    {
        auto* folder = new PresetDirectory(folderFile);
        directories.push_back(folder);

        auto files = folderFile.findChildFiles(juce::File::findFiles, false, "*." + juce::String(extension));
        files.sort();
        for (const auto& file : files)
            retrievePresetFromFile(file, folder);

        const auto info = folderFile.getChildFile("packInfo.plist");
        // Without this file the folder keeps the packInfo its constructor set; with it, the whole
        // value is replaced.
        if (info.existsAsFile())
        {
            auto document = PresetFileReader::openDocument(PresetFileReader::readFile(info));
            folder->packInfo = parser->packInfoFromPlist(document.get());
        }
        const auto picture = folderFile.getChildFile("packImage.png");
        if (picture.existsAsFile())
            folder->image = juce::ImageFileFormat::loadFrom(picture);
    }
}

void PresetManager::retrievePresetFromFile(juce::File file, PresetDirectory* folder)
{
    // Categories come later, from the background scan.
    auto* preset = new Preset(file, file.getFileNameWithoutExtension().toUpperCase(), folder, {folder->name}, {});
    Lock lock(presetsLock);
    presets.push_back(preset);
}

// To be run once, after the factory presets are in: every call inserts another default preset.
void PresetManager::sortPresetsAfterRetrieving()
{
    std::stable_sort(directories.begin(), directories.end(), PresetDirectory::compareDirectories);
    Lock lock(presetsLock);
    std::stable_sort(presets.begin(), presets.end(), Preset::comparePresets);
    // Inserted after the sort, so the default preset starts at the front whatever its name; later
    // sorts place it by comparePresets.
    presets.insert(presets.begin(), new Preset(defaultState, directories.front()));
}

// Runs on helper threads and in the background scan too, so it must not touch the preset list. A
// file that cannot be read is parsed as empty text.
std::vector<juce::String> PresetManager::categoriesOfFile(const juce::File& file)
{
    return parser->categoriesFromText(PresetFileReader::readFile(file));
}

// Rebuilds the user part of the list from disk: drops the old user presets, lists both folders,
// reads the categories in parallel, then adds and sorts. Pointers to user presets taken before the
// call are invalid after it.
void PresetManager::retrieveUserPresets()
{
    {
        Lock lock(presetsLock);
        // Gathers the user presets at the end, so a single erase removes them, and keeps the
        // factory presets in their order.
        auto firstUser = std::stable_partition(presets.begin(), presets.end(), [](Preset* p) { return !p->isUser(); });
        for (auto it = firstUser; it != presets.end(); ++it)
        {
            // Cleared before the delete, or the pointer would refer to freed memory. A user preset
            // that was loaded therefore stops being current, even when its file is still there.
            if (currentPreset == *it)
                currentPreset = nullptr;
            if (selectedPreset == *it)
                selectedPreset = nullptr;
            delete *it;
        }
        presets.erase(firstUser, presets.end());
    }

    const auto folder = ResourcesManager::getUserDirectory("Presets");
    // Without the preset folder the rebuild ends here, with the old user presets gone and the
    // legacy folder not looked at.
    if (!folder.isDirectory())
        return;

    // The preset folder first; a legacy file counts only when no preset file has its name.
    const auto pattern = "*." + juce::String(extension);
    std::vector<std::pair<juce::File, juce::String>> found;
    juce::StringArray names;
    auto files = folder.findChildFiles(juce::File::findFiles, false, pattern);
    files.sort();
    for (const auto& file : files)
    {
        const auto name = file.getFileNameWithoutExtension().toUpperCase();
        names.add(name);
        found.emplace_back(file, name);
    }

    const auto legacyFolder = ResourcesManager::getUserDirectory("");
    if (legacyFolder.isDirectory())
    {
        auto legacyFiles = legacyFolder.findChildFiles(juce::File::findFiles, false, pattern);
        legacyFiles.sort();
        for (const auto& file : legacyFiles)
        {
            const auto name = file.getFileNameWithoutExtension().toUpperCase();
            // Both names are in capitals, so letter case does not matter: "warm.xyz" in the preset
            // folder hides "Warm.xyz" here. Legacy names are not added to the list, so two legacy
            // files do not hide each other.
            if (!names.contains(name))
                found.emplace_back(file, name);
        }
    }

    // Sized in advance, so each job fills its own slot and categories[i] belongs to found[i]
    // whichever thread finishes first.
    std::vector<std::vector<juce::String>> categories(found.size());
    forEachInParallel(found.size(), workerCount(found.size()),
                      [&](size_t, size_t i) { categories[i] = categoriesOfFile(found[i].first); });
    for (size_t i = 0; i < found.size(); ++i)
        addUserPreset(found[i].first, found[i].second, std::move(categories[i]));

    {
        Lock lock(presetsLock);
        std::stable_sort(presets.begin(), presets.end(), Preset::comparePresets);
    }

    // The user presets are new objects, so the saved favourites have to be applied again. This
    // method holds no lock during the call.
    if (delegate != nullptr)
        delegate->retrieveFavoritePresets();
}

// Adds one file without the sort that retrieveUserPresets does, so the preset lands at the end of
// the list. The name is passed on as given, whereas retrieveUserPresets passes capitals.
void PresetManager::createUserPresetFromFile(juce::File file, juce::String name)
{
    addUserPreset(file, name, categoriesOfFile(file));
}

void PresetManager::addUserPreset(const juce::File& file, const juce::String& name, std::vector<juce::String> categories)
{
    auto* preset = Preset::MakeUserPreset(file, name, userDirectory, categories);
    Lock lock(presetsLock);
    presets.push_back(preset);
}

juce::Image PresetManager::drawUserImage()
{
    return juce::ImageFileFormat::loadFrom(FontData::USER_png, static_cast<size_t>(FontData::USER_pngSize));
}

// Background task started by init. It walks a copy of the list whose presets may be deleted
// meanwhile, so a pointer is followed only after it has been found in presets again under the
// lock.
void PresetManager::scanCategories()
{
    std::vector<Preset*> snapshot;
    {
        Lock lock(presetsLock);
        snapshot = presets;
    }
    for (auto* preset : snapshot)
    {
        // The file is read without the lock, so the message thread never waits on the disk;
        // the categories count only when the preset is still listed with the same file.
        juce::String path;
        bool fromFile = false;
        {
            Lock lock(presetsLock);
            if (std::find(presets.begin(), presets.end(), preset) != presets.end() && preset->kind != PresetKind::ZipEntry)
            {
                path = preset->filePath;
                fromFile = true;
            }
        }
        if (fromFile)
        {
            auto categories = path.isEmpty() ? std::vector<juce::String>() : categoriesOfFile(juce::File(path));
            Lock lock(presetsLock);
            // A new preset may have been created at the same address; comparing the path as well
            // keeps these categories from landing on another file's preset.
            if (std::find(presets.begin(), presets.end(), preset) != presets.end() && preset->filePath == path)
                preset->categories = std::move(categories);
        }
        // The flag is read after the pause, so the destructor waits for at most one file and one
        // pause.
        std::this_thread::sleep_for(scanPause);
        if (!keepRunning)
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Loading, saving, deleting

bool PresetManager::setPreset(Preset* preset)
{
    if (preset == nullptr)
        return false;

    PresetKind kind;
    juce::String filePath;
    int entryIndex = -1;
    {
        Lock lock(presetsLock);
        // The selection moves even when nothing is loaded. Choosing the current preset again
        // returns false just below, so edits made to it are not thrown away.
        selectedPreset = preset;
        if (preset == currentPreset)
            return false;
        // What the load needs is copied here, so that reading and parsing run without the lock.
        kind = preset->kind;
        filePath = preset->filePath;
        entryIndex = preset->zipEntryIndex;
    }

    PresetParser::PresetData data;
    if (kind == PresetKind::Default)
    {
        // A copy again: handing over defaultState itself would let the delegate's later changes
        // alter the defaults.
        data.tree = defaultState.createCopy();
    }
    else
    {
        juce::String text;
        if (kind == PresetKind::ZipEntry)
        {
            // Without an archive the text stays empty, as it does for an unreadable file; the load
            // then goes on with an empty document on top of defaultState.
            if (archive != nullptr)
                text = PresetFileReader::readZipEntry(*archive, entryIndex);
        }
        else
        {
            text = PresetFileReader::readFile(juce::File(filePath));
        }
        auto document = PresetFileReader::openDocument(text);
        data = parser->valueTreeFromPreset(defaultState, document.get(),
                                           delegate != nullptr ? delegate->getParameters() : nullptr);
    }

    if (delegate != nullptr)
        delegate->replaceTreeState(data.tree);

    // After the state: the changes it caused marked the preset modified.
    presetModified = false;
    presetNameNeedsUpdate = true;
    // An override still finds the previous preset in currentPreset; the pointer moves only after
    // this hook returns.
    onPresetLoading(preset, data);

    Lock lock(presetsLock);
    currentPreset = preset;
    return true;
}

bool PresetManager::setPreset(juce::String name, bool load)
{
    // The first listed preset with this name wins, so list order decides between equal names.
    // Without load only the two pointers move and the state stays as it is. With load the result
    // is true once the name is found, even if that preset was already current.
    const auto upperName = name.toUpperCase();
    Preset* found = nullptr;
    {
        Lock lock(presetsLock);
        for (auto* preset : presets)
        {
            if (preset->name == upperName)
            {
                found = preset;
                break;
            }
        }
        if (found == nullptr)
            return false;
        if (!load)
        {
            currentPreset = found;
            selectedPreset = found;
            return true;
        }
    }
    setPreset(found);
    return true;
}

bool PresetManager::isAcceptablePresetName(const juce::String& name)
{
    // These names mean something else in a path: "." and ".." are folders and a leading "~" stands
    // for the home folder.
    if (name.isEmpty() || name == "." || name == ".." || name.startsWithChar('~'))
        return false;
    // Counted in bytes, since file systems commonly allow 255 bytes per name. The rest leaves room
    // for the extension and for what writeAtomically puts around the name. 100 two-byte letters
    // pass, 101 do not.
    if (name.getNumBytesAsUTF8() > 200)
        return false;
    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Besides splitting a path, a "/" would break the favourites text, where a line must hold
        // exactly one; so would a line feed, which falls under the control characters refused
        // here.
        if (c == '/' || c == '\\' || c == '"' || c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return false;
    }
    return true;
}

// The comparison is exact, so the name must come in capitals. The result is valid only until the
// next rebuild of the user presets; a caller that uses it should hold presetsLock around both
// steps.
Preset* PresetManager::findUserPreset(const juce::String& upperName)
{
    Lock lock(presetsLock);
    for (auto* preset : presets)
        if (preset->isUser() && preset->name == upperName)
            return preset;
    return nullptr;
}

Preset* PresetManager::findUserPresetByFile(const juce::String& path)
{
    if (path.isEmpty())
        return nullptr;
    // Compared as files, not as text, so the platform's own rule on letter case in paths applies.
    const juce::File file(path);
    Lock lock(presetsLock);
    for (auto* preset : presets)
        if (preset->isUser() && juce::File(preset->filePath) == file)
            return preset;
    return nullptr;
}

juce::File PresetManager::userPresetFile(const juce::File& folder, const juce::String& fileName) const
{
    // Joined by hand: getChildFile would resolve ".." and separators inside the name.
    const juce::File file(folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
    // Splitting the joined path must give back the same folder and name. "a/b" fails, as its
    // parent is the subfolder "a"; the empty file returned then has an empty path, which
    // savePresetAs takes as a refusal.
    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};
    return file;
}

// Only works out the path; savePresetAs does the writing. An empty result means a refused name or
// no preset folder.
juce::String PresetManager::createPresetFile(juce::String name)
{
    if (!isAcceptablePresetName(name))
        return {};

    const auto folder = ResourcesManager::getUserDirectory("Presets");
    if (!folder.isDirectory())
        return {};

    // An existing user preset of that name keeps its file name, so SAVE rewrites the file it
    // was read from (names compare without case, file names do not). One that lives only in
    // the legacy folder moves into the preset folder under its own file name.
    auto fileName = name + "." + juce::String(extension);
    {
        Lock lock(presetsLock);
        if (auto* existing = findUserPreset(name.toUpperCase()))
        {
            const juce::File existingFile(existing->filePath);
            const auto legacyFolder = folder.getParentDirectory();
            const auto parent = existingFile.getParentDirectory();
            // Only the file name is taken over, as the path is always built on the preset folder:
            // with "warm.xyz" present, saving "WARM" writes to "warm.xyz".
            if (parent == folder || parent == legacyFolder)
                fileName = existingFile.getFileName();
        }
    }

    return userPresetFile(folder, fileName).getFullPathName();
}

// Deletes the files directly in the legacy folder that match the name without regard to case. Left
// there, such a file would show up in the list as soon as the one in the preset folder is gone.
void PresetManager::removeFileFromLegacyLocationIfNeeded(juce::String name)
{
    const auto legacyFolder = ResourcesManager::getUserDirectory("");
    if (!legacyFolder.isDirectory())
        return;

    const auto upperName = name.toUpperCase();
    for (const auto& file : legacyFolder.findChildFiles(juce::File::findFiles, false, "*." + juce::String(extension)))
        if (file.getFileNameWithoutExtension().toUpperCase() == upperName)
            file.deleteFile();
}

bool PresetManager::writeAtomically(const juce::XmlElement& document, const juce::File& target)
{
    // Written next to the target under a hidden name the preset listing does not match, then
    // renamed over it: the old file stays whole until the new one is complete.
    const auto folder = target.getParentDirectory();
    // For "Warm.xyz" this gives a name like ".Warm.xyz.tmp1a2b"; the random part makes a clash
    // between two writers unlikely.
    const juce::File temporary(folder.getFullPathName() + juce::File::getSeparatorString() + "."
                               + target.getFileName() + ".tmp" + juce::String::toHexString(juce::Random().nextInt()));
    // FileOutputStream appends to an existing file, so a leftover of the same name has to go
    // first.
    temporary.deleteFile();
    // Deletes the temporary file when it goes out of scope, so the early returns below leave no
    // partial file behind.
    juce::TemporaryFile writer(target, temporary);
    {
        // The inner scope closes the stream before the rename.
        juce::FileOutputStream out(writer.getFile());
        if (!out.openedOk())
            return false;
        document.writeTo(out);
        out.flush();
        // Checked after the flush, because an error such as a full disk may show only when the
        // buffer is written out.
        if (out.getStatus().failed())
            return false;
    }
    return writer.overwriteTargetFileWithTemporary();
}

// Writes the current state as a user preset, replacing one of the same name. The legacy copy goes
// only after the new file is in place, so a failed write costs nothing, and the list is rebuilt
// last. The saved preset is not made current here.
bool PresetManager::savePresetAs(juce::String name, std::vector<juce::String> categories)
{
    if (delegate == nullptr || !isAcceptablePresetName(name))
        return false;

    const auto path = createPresetFile(name);
    // Whatever else holds the name (a folder) is not replaced.
    if (path.isEmpty() || juce::File(path).isDirectory())
        return false;

    const auto state = delegate->getCurrentTreeState();
    const auto document = parser->presetFromValueTree(state, delegate->getParameters(), std::move(categories));

    if (document == nullptr || !writeAtomically(*document, juce::File(path)))
        return false;

    removeFileFromLegacyLocationIfNeeded(name);
    retrieveUserPresets();
    presetsListNeedsUpdate = true;
    return true;
}

bool PresetManager::deletePreset(Preset* preset)
{
    if (preset == nullptr)
        return false;

    // Copies, because retrieveUserPresets deletes the preset object while the name is still needed
    // afterwards.
    juce::String path;
    juce::String name;
    {
        Lock lock(presetsLock);
        if (!preset->isUser() || std::find(presets.begin(), presets.end(), preset) == presets.end())
            return false;
        path = preset->filePath;
        name = preset->name;
    }

    // Only files of the two user folders are ever deleted.
    const juce::File file(path);
    const auto parent = file.getParentDirectory();
    const auto folder = ResourcesManager::getUserDirectory("Presets");
    const auto legacyFolder = ResourcesManager::getUserDirectory("");
    // The parent must be the folder itself, so files in its subfolders are refused too.
    const bool inUserFolders = (folder.isDirectory() && parent == folder) || (legacyFolder.isDirectory() && parent == legacyFolder);
    // A link whose target is gone is listed too; deleting removes the link itself.
    const bool isLink = file.isSymbolicLink() && !file.isDirectory();
    if (!inUserFolders || !(file.existsAsFile() || isLink))
        return false;
    if (!file.deleteFile())
        return false;

    removeFileFromLegacyLocationIfNeeded(name);
    retrieveUserPresets();
    {
        Lock lock(presetsLock);
        // After a deletion nothing is current or selected, even if the deleted preset was neither.
        currentPreset = nullptr;
        selectedPreset = nullptr;
        // The deleted preset's favourite line is not kept for later.
        unresolvedFavorites.removeString(favoriteLine(userDirectory->name, name));
    }
    // Runs last: the rebuild may have applied the old favourites text and put the deleted preset's
    // line among the unresolved ones. It is removed above, so this save does not write it back.
    saveFavoritePresets();
    presetsListNeedsUpdate = true;
    return true;
}

void PresetManager::getExtraStateInformation(juce::ValueTree* hostState)
{
    parser->getExtraStateInformation(hostState);
}

void PresetManager::setExtraStateInformation(juce::XmlElement* hostStateXml)
{
    parser->setExtraStateInformation(hostStateXml);
}

// ---------------------------------------------------------------------------------------------
// Filtering, favourites, flags

std::vector<Preset*> PresetManager::filterPresets()
{
    // A preset has to pass the folder, the category and the search test; an empty category choice
    // or search lets everything through. The result keeps the list's order, and its pointers are
    // not owned.
    Lock lock(presetsLock);
    const juce::String folderName = selectedDirectory != nullptr ? selectedDirectory->name : juce::String("ALL");
    const auto search = searchText.toLowerCase();

    std::vector<Preset*> result;
    result.reserve(presets.size());
    for (auto* preset : presets)
    {
        if (!VectorHelper::contains(preset->directoryNames, folderName))
            continue;
        if (!selectedCategories.empty())
        {
            // One match is enough: with BASS and LEAD chosen, a preset that has only LEAD passes.
            const bool anyCategory = std::any_of(selectedCategories.begin(), selectedCategories.end(),
                                                 [preset](const juce::String& category)
                                                 { return VectorHelper::contains(preset->categories, category); });
            if (!anyCategory)
                continue;
        }
        // Matches any part of the name without regard to case: "pad" finds "WARM PADS".
        if (search.isNotEmpty() && !preset->name.toLowerCase().contains(search))
            continue;
        result.push_back(preset);
    }
    return result;
}

void PresetManager::saveFavoritePresets()
{
    juce::StringArray lines;
    {
        Lock lock(presetsLock);
        for (auto* preset : presets)
        {
            if (!preset->isFavorite)
                continue;
            // The same fallback as in retrieveFavoritePresets; if the two differed, the line would
            // not be found again.
            const juce::String folderName = preset->directory != nullptr ? preset->directory->name : juce::String("ALL");
            lines.add(favoriteLine(folderName, preset->name));
        }
        // Favourites of presets not listed now (a pack or folder missing for the moment).
        lines.addArray(unresolvedFavorites);
    }
    // Joined in one piece: appending line by line copies the whole text at every line.
    const juce::String text = lines.isEmpty() ? juce::String() : lines.joinIntoString("\n") + "\n";
    // Called with the lock released and given the complete text, not just the changes; no
    // favourites means an empty text.
    if (delegate != nullptr)
        delegate->saveFavoritePresets(text);
}

void PresetManager::retrieveFavoritePresets(juce::String text)
{
    // Lines end at line feeds alone, so a stray quote or a malformed line only loses itself.
    // A line names a favourite when it holds exactly one "/" (folder name, "/", preset name);
    // it is then compared whole with the listed presets' lines, in one pass over the text.
    std::vector<juce::String> favorites;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto start = p;
        int slashes = 0;
        for (; !p.isEmpty() && *p != '\n'; ++p)
            slashes += *p == '/' ? 1 : 0;
        // The line runs from start up to p, without the line feed: "USER/WARM" is taken, "WARM"
        // and "A/B/C" are dropped.
        if (slashes == 1)
            favorites.emplace_back(start, p);
        // p rests on a line feed or at the end of the text, where it must not move on.
        if (!p.isEmpty())
            ++p;
    }

    Lock lock(presetsLock);
    // Presets can share both folder and name, so a line leads to a list and marks all of them.
    std::unordered_map<juce::String, std::vector<Preset*>> listed;
    listed.reserve(presets.size());
    for (auto* preset : presets)
    {
        // Every mark is reset first, so a preset the text does not name ends up unmarked.
        preset->setIsFavorite(false);
        const juce::String folderName = preset->directory != nullptr ? preset->directory->name : juce::String("ALL");
        listed[favoriteLine(folderName, preset->name)].push_back(preset);
    }
    // Lines that name no listed preset are kept, each once, in the order of the text.
    unresolvedFavorites.clear();
    std::unordered_set<juce::String> kept;
    for (auto& line : favorites)
    {
        if (const auto found = listed.find(line); found != listed.end())
        {
            // A repeated line finds its presets already marked and does not call setIsFavorite
            // again.
            for (auto* preset : found->second)
                if (!preset->isFavorite)
                    preset->setIsFavorite(true);
        }
        else if (kept.insert(line).second)
            unresolvedFavorites.add(std::move(line));
    }
}

juce::String PresetManager::favoriteLine(const juce::String& directoryName, const juce::String& presetName)
{
    // Saving and reading both build their lines here and compare them exactly; a changed format
    // would no longer match texts saved earlier.
    return directoryName + "/" + presetName;
}

void PresetManager::sortPresets()
{
    // The flag makes repeated calls cheap: nothing happens until presetsNeedSorting is set again.
    if (!presetsNeedSorting)
        return;

    {
        Lock lock(presetsLock);
        std::stable_sort(presets.begin(), presets.end(), Preset::comparePresets);
    }
    if (delegate != nullptr)
        delegate->retrieveFavoritePresets();
    presetsListNeedsUpdate = true;
    presetsNeedSorting = false;
}

// Replacing the whole state can lead here too, which is why setPreset clears presetModified only
// after replaceTreeState.
void PresetManager::parameterHasChanged()
{
    presetModified = true;
    presetNameNeedsUpdate = true;
}

Preset* PresetManager::getSelectedPreset()
{
    // The lock covers reading the pointer, not the preset behind it: a user preset is deleted by
    // the next rebuild.
    const std::lock_guard<std::recursive_mutex> lock(presetsLock);
    return selectedPreset;
}
