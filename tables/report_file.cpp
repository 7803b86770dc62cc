#include "tables/report_file.h"

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace talvo::tables {

namespace fs = std::filesystem;

std::string OutputReportFileName(std::string_view documentName) {
    const std::size_t dot = documentName.find('.');
    if (dot == std::string_view::npos) return std::string(documentName) + ".prn";
    return std::string(documentName.substr(0, dot + 1)) + "prn";
}

std::string DocumentStem(std::string_view documentName) {
    return std::string(documentName.substr(0, documentName.find('.')));
}

fs::path ReportPathBeside(const cad::CadDoc& doc, std::string_view fileName) {
    const fs::path folder = doc.Path();
    if (folder.empty())
        throw std::runtime_error("The drawing " + doc.Name() +
                                 " has not been saved to a folder yet: save it before writing its report");
    const std::string name(fileName);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.front() == '.')
        throw std::runtime_error("The report name \"" + name + "\" made from the drawing's name is not a file name " +
                                 "in the drawing's folder: rename the drawing");
    return folder / name;
}

void WriteFileReplacing(const fs::path& path, std::string_view bytes) {
    fs::path temp = path;
    temp += ".tmp-" + std::to_string(::getpid());
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("Cannot create the file " + path.string());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            throw std::runtime_error("Cannot write the file " + path.string() + " (disk full?)");
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw std::runtime_error("Cannot replace the file " + path.string() + ": " + ec.message());
    }
}

}  // namespace talvo::tables
