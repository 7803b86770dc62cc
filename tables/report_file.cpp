/*
 * Derives a report's file name from the drawing's name, places it in the drawing's folder and
 * writes the bytes there through the shared file writer. A missing folder, an unusable name or a
 * failed write reaches the caller as a std::runtime_error whose text names the drawing, the name
 * or the file.
 */
#include "tables/report_file.h"

#include <stdexcept>

#include "cad/file_write.h"

namespace talvo::tables {

namespace fs = std::filesystem;

std::string OutputReportFileName(std::string_view documentName) {
    const std::size_t dot = documentName.find('.');
    if (dot == std::string_view::npos) return std::string(documentName) + ".prn";
    return std::string(documentName.substr(0, dot + 1)) + "prn";
}

std::string DocumentStem(std::string_view documentName) {
    // Without a dot, find gives npos and substr then takes the whole name.
    return std::string(documentName.substr(0, documentName.find('.')));
}

fs::path ReportPathBeside(const cad::CadDoc& doc, std::string_view fileName) {
    const fs::path folder = doc.Path();
    if (folder.empty())
        throw std::runtime_error("The drawing " + doc.Name() +
                                 " has not been saved to a folder yet: save it before writing its report");
    const std::string name(fileName);
    // The empty test must come first, as front() needs a character. A drawing named ".dwg" gives
    // ".prn", which the leading-dot test refuses.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.front() == '.')
        throw std::runtime_error("The report name \"" + name + "\" made from the drawing's name is not a file name " +
                                 "in the drawing's folder: rename the drawing");
    return folder / name;
}

void WriteFileReplacing(const fs::path& path, std::string_view bytes) {
    try {
        cad::WriteFileReplacing(path, [&](int fd) { cad::WriteAllTo(fd, bytes.data(), bytes.size()); });
    } catch (const cad::FileWriteError& e) {
        throw std::runtime_error("Cannot write the file " + path.string() + ": " + e.what());
    }
}

}  // namespace talvo::tables
